#include "frame_builder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "charts.h"
#include "field_window.h"
#include "numeric.h"

namespace velmora::app {

namespace {

using records::AntClass;
using records::AntView;
using records::BroodRow;
using records::ColonyBrief;
using records::DormantPheromones;
using records::EventCategory;
using records::EventView;
using records::FieldWindow;
using records::FrameSnapshot;
using records::ItemFamily;
using records::ItemRow;
using records::PredatorRow;
using records::SharedList;
using records::SkyPhase;
using sim::Activity;
using sim::BehaviourState;
using sim::TileMaterial;
using sim::WorldEventKind;

// Stored columns may be shorter than their store's row count; such a row reads as the fallback.
template <class V>
typename V::value_type col(const V& column, size_t row, typename V::value_type fallback = {}) {
  return row < column.size() ? column[row] : fallback;
}

uint16_t sat_u16(uint64_t n) {
  return n > std::numeric_limits<uint16_t>::max() ? std::numeric_limits<uint16_t>::max()
                                                  : static_cast<uint16_t>(n);
}

EventCategory event_category(WorldEventKind kind) {
  switch (kind) {
    case WorldEventKind::WorkerEclosed:
      return EventCategory::WorkerEclosed;
    case WorldEventKind::AntDied:
      return EventCategory::AntDied;
    case WorldEventKind::QueenDied:
      return EventCategory::QueenDied;
    case WorldEventKind::PredatorArrived:
      return EventCategory::PredatorArrived;
    case WorldEventKind::PredatorDeparted:
      return EventCategory::PredatorDeparted;
    case WorldEventKind::PredatorAttacked:
      return EventCategory::PredatorAttacked;
    case WorldEventKind::PredatorKilledAnt:
      return EventCategory::PredatorKilledAnt;
    case WorldEventKind::PredatorKilled:
      return EventCategory::PredatorKilled;
    case WorldEventKind::FoodSpoiled:
      return EventCategory::FoodSpoiled;
    case WorldEventKind::ColonyExtinct:
      return EventCategory::ColonyExtinct;
    case WorldEventKind::EcosystemExtinct:
      return EventCategory::EcosystemExtinct;
    case WorldEventKind::FoodPlaced:
    case WorldEventKind::FoodHarvested:
    case WorldEventKind::FoodDelivered:
    case WorldEventKind::AmbientFoodCycle:
    case WorldEventKind::FoodPlacementRejected:
    case WorldEventKind::HoneydewProduced:
      return EventCategory::WorldAction;
    default:
      return EventCategory::ColonyMilestone;
  }
}

EventView event_view(const sim::WorldEvent& e, uint32_t world_colony) {
  EventView v;
  const bool names_ant = e.ant_role != sim::NO_ANT_ROLE;
  v.colony_id = e.colony ? *e.colony : (names_ant ? e.ant_colony : world_colony);
  if (e.predator_kind != sim::NO_PREDATOR) v.predator_id = e.predator_id;
  if (names_ant) {
    v.subject = records::SubjectRef{records::SubjectKind::Ant,
                                    uint64_t{e.ant.row} | (uint64_t{e.ant.id} << 32)};
  } else if (e.item) {
    v.subject = records::SubjectRef{records::SubjectKind::Item,
                                    records::item_frame_id(ItemFamily::Food, *e.item)};
  }
  v.id = e.seq;
  v.tick = e.tick;
  v.tile = sim::TilePos{e.x, e.y};
  v.code = static_cast<uint16_t>(e.kind);
  v.predator_kind = e.predator_kind;
  v.ant_role = e.ant_role;
  v.cause = e.cause;
  v.category = event_category(e.kind);
  return v;
}

// A view depends only on its event and the world's colony, so an unchanged window of the log
// without notices shows what the newest list shows.
SharedList<EventView> frame_events(const sim::World& world,
                                   std::span<const records::CommandReceipt> notices,
                                   FrameScratch& scratch) {
  const sim::EventLog& log = world.events;
  const size_t from = log.size() - std::min(log.size(), records::FRAME_EVENTS_KEPT);
  const std::span<const sim::WorldEvent> window(log.data() + from, log.size() - from);
  RowBuffers<EventView>& buffers = scratch.events;
  if (notices.empty() && scratch.events_reusable && buffers.newer &&
      scratch.events_colony == world.colony_id &&
      std::ranges::equal(window, scratch.events_shown)) {
    return buffers.newer;
  }
  scratch.events_reusable = notices.empty();
  scratch.events_colony = world.colony_id;
  scratch.events_shown.assign(window.begin(), window.end());
  const auto shared = buffers.next();
  std::vector<EventView>& views = *shared;
  views.reserve(log.size() - from + notices.size());
  for (size_t i = from; i < log.size(); ++i) views.push_back(event_view(log[i], world.colony_id));
  for (const records::CommandReceipt& n : notices) {
    EventView v;
    v.id = n.sequence | records::NOTICE_ID_BIT;
    v.tick = world.site.tick;
    v.code = static_cast<uint16_t>(n.code);
    v.category = n.code == records::CommandOutcome::Applied ? EventCategory::CommandApplied
                                                            : EventCategory::CommandRejected;
    views.push_back(v);
  }
  if (views.size() > records::FRAME_EVENTS_KEPT) {
    views.erase(views.begin(),
                views.end() - static_cast<std::ptrdiff_t>(records::FRAME_EVENTS_KEPT));
  }
  return shared;
}

AntClass ant_class(bool is_queen, BehaviourState state, sim::AntRole role) {
  if (is_queen) return AntClass::Queen;
  switch (state) {
    case BehaviourState::Ventilate:
      return AntClass::VentilationWorker;
    case BehaviourState::Hygiene:
      return AntClass::SanitationWorker;
    case BehaviourState::Allogrooming:
      return AntClass::CareWorker;
    default:
      break;
  }
  switch (role) {
    case sim::AntRole::Builder:
      return AntClass::Excavator;
    case sim::AntRole::Forager:
      return AntClass::Forager;
    case sim::AntRole::Soldier:
      return AntClass::Soldier;
    case sim::AntRole::Nurse:
      break;
  }
  return AntClass::Nurse;
}

// A stored column's value at a row. Over a store whose columns all hold every row, the check of
// each column's length is left out (the common case, read for every ant of every frame).
template <bool FULL, class V>
typename V::value_type at(const V& column, size_t row, typename V::value_type fallback = {}) {
  if constexpr (FULL) {
    return column[row];
  } else {
    return col(column, row, fallback);
  }
}

// Overwrites the fields of `v` that every frame carries exact (the first group of AntView) with
// the ant at row `r`, in the view's order; the others keep what the buffer held.
template <bool FULL>
void fill_observed_ant_view(const sim::AntStore& a, size_t r, AntView& v) {
  const sim::AntHandle h = at<FULL>(a.handle, r);
  v.id = records::AntViewId{h.row, h.id};
  v.position_px = a.position[r];
  v.colony_id = at<FULL>(a.colony, r);
  v.energy = at<FULL>(a.energy, r);
  v.health = at<FULL>(a.health, r);
  v.bioburden = at<FULL>(a.bioburden, r);
  v.immune_reserve = at<FULL>(a.immune_reserve, r);
  v.hydration = at<FULL>(a.hydration, r);
  v.boldness = at<FULL>(a.boldness, r);
  v.infection_ticks = at<FULL>(a.infection_ticks, r);
  v.starving_ticks = at<FULL>(a.starving_ticks, r);
  v.dehydrated_ticks = at<FULL>(a.dehydrated_ticks, r);
  v.age_ticks = at<FULL>(a.age, r);
  v.food_hint_ticks = at<FULL>(a.food_memory_ticks, r);
  v.water_hint_ticks = at<FULL>(a.water_memory_ticks, r);
  v.food_hint = at<FULL>(a.food_memory, r);
  v.water_hint = at<FULL>(a.water_memory, r);
  v.dig_target = at<FULL>(a.dig_target, r);
  v.crop = at<FULL>(a.crop, r);
  v.activity = sim::behaviour_state_activity(at<FULL>(a.behaviour_state, r, BehaviourState::Idle));
  v.role = at<FULL>(a.role, r, sim::AntRole::Nurse);
  v.infected = at<FULL>(a.infected, r) != 0;
}

// Overwrites every field of `v` with the ant at row `r`. The species label is written only when
// it is another one, so that a view refilled in place touches no reference count.
template <bool FULL>
void fill_ant_view(const sim::AntStore& a, size_t r, bool is_queen,
                   const std::shared_ptr<const std::string>& label, AntView& v) {
  fill_observed_ant_view<FULL>(a, r, v);
  const sim::RecentEvents ring = at<FULL>(a.recent_events, r);
  const uint32_t k = at<FULL>(a.recent_events_next, r) & 3u;
  for (size_t i = 0; i < 4; ++i) {
    const sim::RecentEvent& e = ring[(k + 3 - i) & 3];
    v.recent_events[i] = records::RecentEventView{static_cast<uint8_t>(e.kind), e.tick};
  }
  if (v.species != label) v.species = label;
  v.previous_position_px = at<FULL>(a.previous_position, r);
  v.distance_walked = at<FULL>(a.distance_walked, r);
  v.food_delivered = at<FULL>(a.food_delivered, r);
  v.soil_moved = at<FULL>(a.soil_moved, r);
  v.brood_moved = at<FULL>(a.brood_moved, r);
  v.corpses_removed = at<FULL>(a.corpses_removed, r);
  v.grooming_sessions = at<FULL>(a.grooming_sessions, r);
  v.infections_caught = at<FULL>(a.infections_caught, r);
  v.infections_survived = at<FULL>(a.infections_survived, r);
  v.drinking_visits = at<FULL>(a.drinking_visits, r);
  v.trail_deposits = at<FULL>(a.trail_deposits, r);
  v.alarm_deposits = at<FULL>(a.alarm_deposits, r);
  v.predator_assists = at<FULL>(a.predator_assists, r);
  v.rest_ticks_left = at<FULL>(a.rest_ticks, r);
  v.lineage_id = static_cast<uint32_t>(at<FULL>(a.lineage, r));
  v.lifespan_ticks = at<FULL>(a.lifespan, r);
  v.ant_class = ant_class(is_queen, at<FULL>(a.behaviour_state, r, BehaviourState::Idle), v.role);
  v.is_queen = is_queen;
  v.carrying_brood = at<FULL>(a.carrying_brood, r).has_value();
  v.carrying_corpse = at<FULL>(a.carrying_corpse, r).has_value();
}

// Writes the colony's views into `out` from `first` on. The list is refilled in place: views
// left from an earlier frame are overwritten field by field rather than destroyed and built
// again, and the list grows only past its old length. In a frame read only for its changes, only
// the fields every frame carries exact are written.
size_t put_ant_views(const sim::Colony& colony, const std::shared_ptr<const std::string>& label,
                     FrameMode mode, std::vector<AntView>& out, size_t first) {
  const sim::AntStore& a = colony.ants;
  const size_t end = first + a.size();
  if (out.size() < end) out.resize(end);
  AntView* views = out.data() + first;
  const bool whole_columns = a.has_equal_columns();
  if (mode == FrameMode::ChangesOnly) {
    if (whole_columns) {
      for (size_t r = 0; r < a.size(); ++r) fill_observed_ant_view<true>(a, r, views[r]);
    } else {
      for (size_t r = 0; r < a.size(); ++r) fill_observed_ant_view<false>(a, r, views[r]);
    }
    return end;
  }
  const bool queen_live = a.is_live(colony.queen);
  const size_t queen_row = queen_live ? colony.queen.row : a.size();
  if (whole_columns) {
    for (size_t r = 0; r < a.size(); ++r)
      fill_ant_view<true>(a, r, r == queen_row, label, views[r]);
  } else {
    for (size_t r = 0; r < a.size(); ++r)
      fill_ant_view<false>(a, r, r == queen_row, label, views[r]);
  }
  return end;
}

// Writes the store's rows over `out` from row 0 on; every field of each row is written.
template <bool WHOLE>
void fill_brood_rows(const sim::BroodStore& b, BroodRow* out) {
  for (size_t r = 0; r < b.size(); ++r) {
    BroodRow& row = out[r];
    row = BroodRow{};
    row.id = at<WHOLE>(b.id, r, static_cast<uint32_t>(r));
    row.tile = b.tile[r];
    row.colony_id = at<WHOLE>(b.colony, r);
    row.condition = at<WHOLE>(b.condition, r);
    row.care_debt_ticks = at<WHOLE>(b.care_debt, r);
    row.stage = at<WHOLE>(b.stage, r, sim::BroodStage::Egg);
    row.alate = at<WHOLE>(b.alate, r) != 0;
    row.fed = at<WHOLE>(b.fed, r) != 0;
  }
}

// Writes the store's brood rows into `out` from `first` on, over rows an earlier frame left
// there, and returns the end of what it wrote.
size_t put_brood_rows(const sim::BroodStore& b, std::vector<BroodRow>& out, size_t first) {
  const size_t end = first + b.size();
  if (out.size() < end) out.resize(end);
  if (b.has_equal_columns()) {
    fill_brood_rows<true>(b, out.data() + first);
  } else {
    fill_brood_rows<false>(b, out.data() + first);
  }
  return end;
}

SharedList<PredatorRow> predator_rows(const sim::PredatorStore& p,
                                      RowBuffers<PredatorRow>& buffers) {
  const auto shared = buffers.next();
  std::vector<PredatorRow>& out = *shared;
  out.reserve(p.size());
  for (size_t r = 0; r < p.size(); ++r) {
    out.push_back(PredatorRow{col(p.id, r, static_cast<uint32_t>(r)), p.tile[r], col(p.hp, r),
                              col(p.age, r), col(p.kind, r, sim::PredatorKind::GroundBeetle)});
  }
  return shared;
}

// An alate's tile: its position in eighths, floored, held inside the habitat (a NaN counts as 0).
uint16_t alate_axis(float eighths, uint16_t limit) {
  const int64_t t = sat_cast<int64_t>(std::floor(eighths / 8.0f));
  const int64_t hi = limit == 0 ? 0 : int64_t{limit} - 1;
  return static_cast<uint16_t>(std::clamp<int64_t>(t, 0, hi));
}

// The item rows of each family, written over rows an earlier frame left in `out`: each row is
// reset whole before its fields are set.
template <bool WHOLE>
void fill_food_rows(const sim::FoodStore& food, ItemRow* out) {
  for (size_t r = 0; r < food.size(); ++r) {
    ItemRow& row = out[r];
    row = ItemRow{};
    row.id =
        records::item_frame_id(ItemFamily::Food, at<WHOLE>(food.id, r, static_cast<uint32_t>(r)));
    row.tile = food.tile[r];
    row.kind = at<WHOLE>(food.kind, r, sim::ItemKind::FoodSeed);
    if (WHOLE || r < food.units.size()) row.units = food.units[r];
    row.claimant_colony = at<WHOLE>(food.claimant, r);
  }
}

template <bool WHOLE>
void fill_corpse_rows(const sim::CorpseStore& corpses, ItemRow* out) {
  for (size_t r = 0; r < corpses.size(); ++r) {
    ItemRow& row = out[r];
    row = ItemRow{};
    row.id = records::item_frame_id(ItemFamily::Corpse,
                                    at<WHOLE>(corpses.id, r, static_cast<uint32_t>(r)));
    row.tile = corpses.tile[r];
    row.kind = sim::ItemKind::Corpse;
    row.origin_colony = at<WHOLE>(corpses.origin, r);
    row.decay = std::min(static_cast<float>(at<WHOLE>(corpses.age, r)) / 4800.0f, 1.0f);
  }
}

// The list is refilled in place, like the ant views, and trimmed to its new length.
SharedList<ItemRow> item_rows(const sim::World& world, RowBuffers<ItemRow>& buffers) {
  const sim::FoodStore& food = world.site.food;
  const sim::CorpseStore& corpses = world.site.corpses;
  const sim::AlateStore& alates = world.alates;
  const size_t alate_rows = std::min(
      {alates.position.size(), alates.caste.size(), alates.boldness.size(), alates.lineage.size()});
  const auto shared = buffers.next(/*keep_rows=*/true);
  std::vector<ItemRow>& out = *shared;
  out.resize(food.size() + corpses.size() + world.placed_upgrades.size() + alate_rows);
  ItemRow* next = out.data();
  if (food.has_equal_columns()) {
    fill_food_rows<true>(food, next);
  } else {
    fill_food_rows<false>(food, next);
  }
  next += food.size();
  if (corpses.has_equal_columns()) {
    fill_corpse_rows<true>(corpses, next);
  } else {
    fill_corpse_rows<false>(corpses, next);
  }
  next += corpses.size();
  for (size_t i = 0; i < world.placed_upgrades.size(); ++i) {
    const sim::PlacedUpgrade& u = world.placed_upgrades[i];
    ItemRow& row = *next++;
    row = ItemRow{};
    row.id = records::item_frame_id(ItemFamily::PlacedUpgrade, static_cast<uint32_t>(i));
    row.tile = sim::TilePos{u.x, u.y};
    row.kind = sim::ItemKind::PlacedUpgrade;
  }
  for (size_t r = 0; r < alate_rows; ++r) {
    ItemRow& row = *next++;
    row = ItemRow{};
    row.id = records::item_frame_id(ItemFamily::Alate, col(alates.id, r, static_cast<uint32_t>(r)));
    row.kind = alates.caste[r] == sim::AlateCaste::Queen ? sim::ItemKind::AlateQueen
                                                         : sim::ItemKind::AlateMale;
    row.lineage = static_cast<uint32_t>(alates.lineage[r]);
    row.boldness = alates.boldness[r];
    row.tile = sim::TilePos{alate_axis(alates.position[r].x, world.map_width),
                            alate_axis(alates.position[r].y, world.map_height)};
  }
  return shared;
}

// share_field_window, with a layer that changed copied into a buffer of `buffers` that no frame
// holds any more.
template <class T>
FieldWindow<T> share_or_refill_window(std::span<const T> grid, const FieldWindow<T>& previous,
                                      uint16_t w, uint16_t h, RowBuffers<T>& buffers) {
  if (previous && window_matches(grid, *previous, w, h)) return previous;
  std::shared_ptr<std::vector<T>> rows = buffers.next();
  copy_field_window_into(grid, w, h, *rows);
  return rows;
}

// An ant's cell for the activity layer: floor of an eighth, inside the grid.
uint32_t activity_axis(float eighths, uint32_t size) {
  const int64_t t = sat_cast<int64_t>(std::floor(eighths * 0.125f));
  return static_cast<uint32_t>(std::clamp<int64_t>(t, 0, int64_t{size} - 1));
}

FieldWindow<float> activity_layer(std::span<const AntView> ants, const FieldWindow<float>& previous,
                                  uint16_t w, uint16_t h, FrameScratch& scratch) {
  std::vector<float>& grid = scratch.activity;
  if (grid.size() != sim::GRID_CELLS) grid.assign(sim::GRID_CELLS, 0.0f);
  scratch.touched.clear();
  for (const AntView& v : ants) {
    const size_t i = sim::tile_index(activity_axis(v.position_px.x, sim::MAP_WIDTH),
                                     activity_axis(v.position_px.y, sim::MAP_HEIGHT));
    // Every weight is above zero, so a zero cell has not been visited in this build.
    if (grid[i] == 0.0f) scratch.touched.push_back(static_cast<uint32_t>(i));
    grid[i] += activity_weight(v.activity);
  }
  for (uint32_t i : scratch.touched) grid[i] = std::min(grid[i] / 3.0f, 1.0f);
  FieldWindow<float> window =
      share_or_refill_window<float>(grid, previous, w, h, scratch.float_windows[10]);
  for (uint32_t i : scratch.touched) grid[i] = 0.0f;
  return window;
}

bool is_open(std::span<const TileMaterial> tiles, size_t i) {
  if (i >= tiles.size()) return false;
  const TileMaterial m = tiles[i];
  return m == TileMaterial::Air || m == TileMaterial::Tunnel || m == TileMaterial::Chamber;
}

// Breadth-first steps from the open border of the whole grid through open tiles, scaled by the
// largest distance reached; unreached cells are 0. Distances saturate at 65,535, which also
// marks a cell as unreached.
FieldWindow<float> topology_layer(std::span<const TileMaterial> tiles, uint16_t w, uint16_t h,
                                  FrameScratch& scratch) {
  constexpr uint32_t UNREACHED = std::numeric_limits<uint32_t>::max();
  constexpr uint32_t U16_MAX = 65'535;
  std::vector<uint32_t>& dist = scratch.distance;
  std::vector<uint32_t>& queue = scratch.queue;
  dist.assign(sim::GRID_CELLS, UNREACHED);
  queue.clear();
  queue.reserve(sim::GRID_CELLS);
  const uint32_t W = sim::MAP_WIDTH;
  const uint32_t H = sim::MAP_HEIGHT;
  for (uint32_t y = 0; y < H; ++y) {
    for (uint32_t x = 0; x < W; ++x) {
      if (y != 0 && y != H - 1 && x != 0 && x != W - 1) continue;
      const size_t i = sim::tile_index(x, y);
      if (!is_open(tiles, i)) continue;
      dist[i] = 0;
      queue.push_back(static_cast<uint32_t>(i));
    }
  }
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t i = queue[head];
    const uint32_t x = i % W;
    const uint32_t y = i / W;
    const uint32_t next = dist[i] + 1;
    const auto visit = [&](uint32_t j) {
      if (dist[j] != UNREACHED || !is_open(tiles, j)) return;
      dist[j] = next;
      queue.push_back(j);
    };
    if (x > 0) visit(i - 1);
    if (x + 1 < W) visit(i + 1);
    if (y > 0) visit(i - W);
    if (y + 1 < H) visit(i + W);
  }
  uint32_t m = 0;
  for (uint32_t i : queue) {
    if (dist[i] < U16_MAX) m = std::max(m, dist[i]);
  }
  const float scale = static_cast<float>(std::max(m, 1u));
  std::shared_ptr<std::vector<float>> rows = scratch.topology_window.next();
  std::vector<float>& out = *rows;
  out.assign(size_t{w} * h, 0.0f);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t d = dist[sim::tile_index(x, y)];
      if (d < U16_MAX) out[size_t{y} * w + x] = static_cast<float>(d) / scale;
    }
  }
  return rows;
}

void build_layers(const sim::World& world, const FrameSnapshot* previous, FrameSnapshot& f,
                  FrameScratch& scratch) {
  const sim::SharedSite& site = world.site;
  const uint16_t w = f.width;
  const uint16_t h = f.height;
  const bool same_shape = previous && previous->width == w && previous->height == h;
  const std::span<const TileMaterial> tiles(site.tiles);
  bool tiles_copied = true;
  if (same_shape && previous->tiles && window_matches(tiles, *previous->tiles, w, h)) {
    f.tiles = previous->tiles;
    tiles_copied = false;
  } else {
    std::shared_ptr<std::vector<TileMaterial>> rows = scratch.tiles_window.next();
    copy_field_window_into(tiles, w, h, *rows);
    f.tiles = std::move(rows);
  }
  const FrameSnapshot empty;
  const FrameSnapshot& prev = previous ? *previous : empty;
  size_t next_buffers = 0;
  const auto layer = [&](std::span<const float> grid, FieldWindow<float> FrameSnapshot::*member) {
    f.*member =
        share_or_refill_window(grid, prev.*member, w, h, scratch.float_windows[next_buffers++]);
  };
  layer(site.moisture, &FrameSnapshot::moisture);
  layer(site.fields.temperature, &FrameSnapshot::temperature);
  layer(site.fields.oxygen, &FrameSnapshot::oxygen);
  layer(site.fields.carbon_dioxide, &FrameSnapshot::carbon_dioxide);
  layer(site.fields.soil_stress, &FrameSnapshot::soil_stress);
  layer(site.fields.organic_load, &FrameSnapshot::organic_load);
  layer(site.fields.microbial_pressure, &FrameSnapshot::microbial_pressure);
  layer(world.trail.values, &FrameSnapshot::pheromone_trail);
  layer(world.alarm.values, &FrameSnapshot::pheromone_alarm);
  layer(world.nest.values, &FrameSnapshot::pheromone_nest);
  f.activity = activity_layer(records::rows(f.ants), prev.activity, w, h, scratch);
  if (tiles_copied || !previous || !previous->topology_depth) {
    f.topology_depth = topology_layer(tiles, w, h, scratch);
  } else {
    f.topology_depth = previous->topology_depth;
  }
  f.flooded =
      share_or_refill_window<uint8_t>(site.flood_flags, prev.flooded, w, h, scratch.flooded_window);
}

void take_layers(const FrameSnapshot& source, FrameSnapshot& f) {
  for (auto member : records::FRAME_FLOAT_LAYERS) f.*member = source.*member;
  f.flooded = source.flooded;
  f.tiles = source.tiles;
}

// The mean moisture and the Water tiles of the 25 x 25 tiles around the nest entrance, clipped
// to the grid. The sum runs row by row in 32-bit floats. Cells past the end of a grid cut short
// read as dry stone; over whole grids (the usual case) no cell is checked.
template <bool WHOLE>
void sum_nest_surroundings(const sim::SharedSite& site, uint32_t x0, uint32_t x1, uint32_t y0,
                           uint32_t y1, FrameSnapshot& f) {
  float sum = 0.0f;
  uint32_t water = 0;
  for (uint32_t y = y0; y <= y1; ++y) {
    for (uint32_t x = x0; x <= x1; ++x) {
      const size_t i = sim::tile_index(x, y);
      sum += at<WHOLE>(site.moisture, i);
      if (at<WHOLE>(site.tiles, i, TileMaterial::Stone) == TileMaterial::Water) ++water;
    }
  }
  const uint32_t used = (x1 - x0 + 1) * (y1 - y0 + 1);
  f.nest_moisture = sum / static_cast<float>(used);
  f.nest_water_tiles = water;
}

void nest_surroundings(const sim::World& world, FrameSnapshot& f) {
  const auto clip = [](uint16_t centre, uint32_t size, uint32_t& lo, uint32_t& hi) {
    lo = centre < 12 ? 0 : centre - 12u;
    hi = std::min(uint32_t{centre} + 12u, size - 1);
    return lo <= hi;
  };
  uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (!clip(world.nest_entrance.x, sim::MAP_WIDTH, x0, x1) ||
      !clip(world.nest_entrance.y, sim::MAP_HEIGHT, y0, y1)) {
    f.nest_moisture = 0.0f;
    f.nest_water_tiles = 0;
    return;
  }
  const sim::SharedSite& site = world.site;
  const size_t last = sim::tile_index(x1, y1);
  if (last < site.moisture.size() && last < site.tiles.size()) {
    sum_nest_surroundings<true>(site, x0, x1, y0, y1, f);
  } else {
    sum_nest_surroundings<false>(site, x0, x1, y0, y1, f);
  }
}

records::ColonyCounters colony_counters(const sim::Colony& c) {
  return records::ColonyCounters{c.soil_moved_total,
                                 c.most_open_regions,
                                 c.eggs_hatched,
                                 c.larvae_pupated,
                                 c.worker_distance,
                                 c.queen_distance,
                                 c.largest_midden,
                                 c.grooming_sessions_total,
                                 c.infections_caught_total,
                                 c.infections_survived_total,
                                 c.alates_reared,
                                 c.nuptial_flights,
                                 c.predators_seen,
                                 c.ants_killed_by_predators,
                                 c.trail_deposits_total,
                                 c.predator_attacks,
                                 c.predators_killed,
                                 c.drinking_visits_total,
                                 c.food_spoiled_total};
}

// The dormant pheromone grids are kept whole; each is the previous frame's array of the same
// colony when its values did not change.
SharedList<DormantPheromones> dormant_pheromones(const std::vector<const sim::Colony*>& by_id,
                                                 const FrameSnapshot* previous,
                                                 RowBuffers<DormantPheromones>& buffers) {
  const auto shared = buffers.next();
  std::vector<DormantPheromones>& out = *shared;
  out.reserve(by_id.size());
  for (const sim::Colony* c : by_id) {
    DormantPheromones p;
    p.colony_id = c->colony_id;
    FieldWindow<float> prev_trail;
    FieldWindow<float> prev_alarm;
    if (previous) {
      for (const DormantPheromones& q : records::rows(previous->dormant_pheromones)) {
        if (q.colony_id != c->colony_id) continue;
        prev_trail = q.trail;
        prev_alarm = q.alarm;
        break;
      }
    }
    p.trail = share_whole_grid<float>(c->trail.values, prev_trail);
    p.alarm = share_whole_grid<float>(c->alarm.values, prev_alarm);
    out.push_back(std::move(p));
  }
  return shared;
}

}  // namespace

float activity_weight(Activity a) {
  switch (a) {
    case Activity::Idle:
    case Activity::Wander:
      return 0.35f;
    case Activity::SurfaceSearch:
    case Activity::ReturnHome:
    case Activity::FindDigSite:
      return 0.6f;
    case Activity::FindBrood:
    case Activity::PlaceBrood:
    case Activity::FindCorpse:
      return 0.7f;
    case Activity::Feed:
    case Activity::Unload:
    case Activity::FeedLarva:
      return 0.8f;
    case Activity::CarryBrood:
    case Activity::Dig:
    case Activity::CarrySpoil:
    case Activity::CarryCorpse:
    case Activity::Ventilate:
    case Activity::Hygiene:
    case Activity::Allogrooming:
      return 1.0f;
  }
  return 0.35f;
}

FrameCalendar frame_calendar(const sim::SimClock& clock) {
  FrameCalendar c;
  c.hour_of_day = static_cast<uint8_t>(clock.hour());
  c.day_of_year = sat_u16(clock.day_of_year());
  c.year = sat_u16(clock.tick / sim::STEPS_PER_SANDBOX_YEAR);
  c.season = clock.season();
  if (c.hour_of_day >= 6 && c.hour_of_day <= 8) {
    c.sky_phase = SkyPhase::SunRising;
  } else if (c.hour_of_day >= 9 && c.hour_of_day <= 14) {
    c.sky_phase = SkyPhase::SunHigh;
  } else if (c.hour_of_day >= 15 && c.hour_of_day <= 17) {
    c.sky_phase = SkyPhase::SunSetting;
  } else {
    c.sky_phase = SkyPhase::Night;
  }
  if (clock.is_sandbox()) {
    const uint64_t day = clock.tick / sim::STEPS_PER_DAY;
    c.moon_phase = static_cast<float>(day % 30) / 30.0f;
  } else {
    // 64-bit throughout: the phase of a date decades from the reference new moon needs it.
    const double months =
        (static_cast<double>(clock.clock_seconds()) - 947'182'440.0) / 86'400.0 / 29.530588853;
    double frac = months - std::trunc(months);
    if (frac < 0.0) frac += 1.0;
    c.moon_phase = static_cast<float>(frac);
  }
  return c;
}

uint32_t colony_maturity(uint32_t queen_age_ticks) {
  constexpr u128 START = 5'184'000;  // 60 days
  constexpr u128 SPAN = 20'736'000;  // 240 days
  const u128 a = queen_age_ticks;
  const u128 s = a <= START ? 0 : std::min(a - START, SPAN);
  const u128 rise = (1800 * s * s * (3 * SPAN - 2 * s)) / (SPAN * SPAN * SPAN);
  return 200 + static_cast<uint32_t>(rise);
}

std::shared_ptr<const FrameSnapshot> share_frame(FrameSnapshot frame, FrameScratch& scratch) {
  std::shared_ptr<FrameSnapshot> shared;
  if (scratch.older_frame && scratch.older_frame.use_count() == 1) {
    std::atomic_thread_fence(std::memory_order_acquire);
    shared = std::move(scratch.older_frame);
    *shared = std::move(frame);
  } else {
    shared = std::make_shared<FrameSnapshot>(std::move(frame));
  }
  scratch.older_frame = std::move(scratch.newer_frame);
  scratch.newer_frame = shared;
  return shared;
}

FrameSnapshot build_frame_snapshot(const sim::World& world, const sim::EcosystemSession* ecosystem,
                                   uint64_t generation,
                                   std::span<const records::CommandReceipt> notices,
                                   FrameBasis basis, FrameScratch& scratch) {
  const bool changes_only = basis.mode() == FrameMode::ChangesOnly;
  const FrameSnapshot* previous = basis.previous();
  if (scratch.older_frame && scratch.older_frame.use_count() == 1) {
    // Lets go of the lists it holds, so that this build refills them in place.
    std::atomic_thread_fence(std::memory_order_acquire);
    *scratch.older_frame = FrameSnapshot{};
  }
  FrameSnapshot f;
  const sim::SharedSite& site = world.site;
  if (!scratch.species)
    scratch.species = std::make_shared<const std::string>(records::FRAME_SPECIES);
  const std::shared_ptr<const std::string>& label = scratch.species;
  f.species = label;
  // A frame read only for its changes is read only by the observers and the chart sample,
  // neither of which looks at the events: it shows the previous frame's list.
  f.events = changes_only ? previous->events : frame_events(world, notices, scratch);

  const std::span<const sim::Colony> dormant =
      ecosystem ? std::span<const sim::Colony>(ecosystem->dormant_colonies)
                : std::span<const sim::Colony>{};
  {
    size_t ant_count = world.ants.size();
    size_t brood_count = world.brood.size();
    for (const sim::Colony& c : dormant) {
      ant_count += c.ants.size();
      brood_count += c.brood.size();
    }
    const auto shared_ants = scratch.ants.next(/*keep_rows=*/true);
    std::vector<AntView>& ants = *shared_ants;
    ants.reserve(ant_count);
    size_t filled = put_ant_views(world, label, basis.mode(), ants, 0);
    if (!dormant.empty() && !scratch.dormant_species)
      scratch.dormant_species = std::make_shared<const std::string>(records::FRAME_SPECIES);
    for (const sim::Colony& c : dormant) {
      filled = put_ant_views(c, scratch.dormant_species, basis.mode(), ants, filled);
    }
    ants.resize(filled);
    f.ants = shared_ants;
    const auto shared_brood = scratch.brood.next(/*keep_rows=*/true);
    std::vector<BroodRow>& brood = *shared_brood;
    brood.reserve(brood_count);
    size_t brood_filled = put_brood_rows(world.brood, brood, 0);
    for (const sim::Colony& c : dormant)
      brood_filled = put_brood_rows(c.brood, brood, brood_filled);
    brood.resize(brood_filled);
    f.brood = shared_brood;
  }
  f.predators = predator_rows(site.predators, scratch.predators);
  f.items = item_rows(world, scratch.items);

  f.colony_id = world.colony_id;
  f.width = world.map_width;
  f.height = world.map_height;
  f.landscape = site.landscape;
  f.tick = site.tick;
  f.generation = generation;

  if (changes_only) {
    take_layers(*previous, f);
  } else {
    build_layers(world, previous, f, scratch);
  }

  f.clock_tick = site.clock.tick;
  const FrameCalendar cal = frame_calendar(site.clock);
  f.hour_of_day = cal.hour_of_day;
  f.day_of_year = cal.day_of_year;
  f.year = cal.year;
  f.season = cal.season;
  f.sky_phase = cal.sky_phase;
  f.moon_phase = cal.moon_phase;
  f.weather = site.current_weather();
  f.wind = site.wind;
  f.rain_outlook = site.rain_outlook;
  f.raining = site.raining != 0;
  f.temperature_event = site.event_active != 0;
  f.surface_temperature = world.surface_temperature();

  f.population = sat_u32(world.ants.size());
  f.granary = world.granary;
  f.eggs_laid = world.eggs_laid_total;
  f.workers_eclosed = world.workers_eclosed;
  f.deaths = world.deaths;
  f.food_gathered = world.food_delivered_total;
  f.counters = colony_counters(world);
  f.observation_points = world.observation_points;
  f.upgrades_owned = world.owned_upgrades;
  f.winters_survived = world.winters_survived;
  f.placed_upgrades = sat_u16(world.placed_upgrades.size());
  f.queen_alive = world.ants.is_live(world.queen);
  f.queen_reproductive_condition = world.queen_laying.laying_drive;
  f.colony_maturity =
      f.queen_alive ? colony_maturity(col(world.ants.age, world.queen.row)) : colony_maturity(0);
  // In a frame read only for its changes only a chart sample reads the nest's surroundings; on
  // other ticks they are left at zero.
  if (!changes_only || site.tick % CHART_SAMPLE_TICKS == 0) nest_surroundings(world, f);

  std::vector<const sim::Colony*>& by_id = scratch.colonies_by_id;
  by_id.clear();
  for (const sim::Colony& c : dormant) by_id.push_back(&c);
  // A stable insertion sort: the list is a handful of colonies, and a stable_sort would take a
  // temporary buffer from the heap on every build.
  for (size_t i = 1; i < by_id.size(); ++i) {
    const sim::Colony* c = by_id[i];
    size_t j = i;
    for (; j > 0 && by_id[j - 1]->colony_id > c->colony_id; --j) by_id[j] = by_id[j - 1];
    by_id[j] = c;
  }
  const auto shared_roster = scratch.roster.next();
  std::vector<ColonyBrief>& roster = *shared_roster;
  roster.reserve(by_id.size());
  for (const sim::Colony* c : by_id) {
    roster.push_back(
        ColonyBrief{std::string(records::FRAME_SPECIES), c->colony_id, sat_u32(c->ants.size())});
  }
  f.colony_roster = shared_roster;
  // The dormant grids are layers too: a frame read only for its changes takes them with the rest.
  f.dormant_pheromones = changes_only
                             ? previous->dormant_pheromones
                             : dormant_pheromones(by_id, previous, scratch.dormant_pheromones);

  // Nothing reads the tile edits of a frame read only for its changes: it shows the previous
  // frame's list.
  if (changes_only) {
    f.recent_tile_edits = previous->recent_tile_edits;
    return f;
  }
  const std::vector<sim::TilePos>& changed = world.changed_tiles;
  const size_t from = changed.size() - std::min(changed.size(), records::FRAME_TILE_EDITS_KEPT);
  const auto shared_edits = scratch.tile_edits.next();
  std::vector<records::TileRect>& edits = *shared_edits;
  edits.reserve(changed.size() - from);
  for (size_t i = from; i < changed.size(); ++i) {
    edits.push_back(records::TileRect{changed[i].x, changed[i].y, changed[i].x, changed[i].y});
  }
  f.recent_tile_edits = shared_edits;
  return f;
}

}  // namespace velmora::app
