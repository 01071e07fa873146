#include "frame_rows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "column_reads.h"
#include "numeric.h"

namespace velmora::app {

namespace {

using records::AntClass;
using records::AntView;
using records::BroodRow;
using records::FrameSnapshot;
using records::ItemFamily;
using records::ItemRow;
using records::PredatorRow;
using records::SharedList;
using sim::BehaviourState;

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

// Calls fill(r, view) for the rows 0 to n - 1 of the views from `first` on. Views left from an
// earlier frame are handed over as they are; past the list's old end each view is made just
// before it is filled, so that a list that grows (the first frame after a load) is written once
// while in cache, not cleared whole and then written again.
template <class Fill>
void for_ant_views(std::vector<AntView>& out, size_t first, size_t n, const Fill& fill) {
  out.reserve(first + n);
  const size_t reused = out.size() > first ? std::min(out.size() - first, n) : 0;
  AntView* views = out.data() + first;
  for (size_t r = 0; r < reused; ++r) fill(r, views[r]);
  for (size_t r = reused; r < n; ++r) fill(r, out.emplace_back());
}

// Writes the colony's views into `out` from `first` on, which the list reaches already. The
// list is refilled in place: views left from an earlier frame are overwritten field by field
// rather than destroyed and built again, and the list grows only past its old length. In a frame
// read only for its changes, only the fields every frame carries exact are written.
size_t put_ant_views(const sim::Colony& colony, const std::shared_ptr<const std::string>& label,
                     FrameMode mode, std::vector<AntView>& out, size_t first) {
  const sim::AntStore& a = colony.ants;
  const size_t n = a.size();
  const bool whole_columns = a.has_equal_columns();
  if (mode == FrameMode::ChangesOnly) {
    if (whole_columns) {
      for_ant_views(out, first, n,
                    [&](size_t r, AntView& v) { fill_observed_ant_view<true>(a, r, v); });
    } else {
      for_ant_views(out, first, n,
                    [&](size_t r, AntView& v) { fill_observed_ant_view<false>(a, r, v); });
    }
    return first + n;
  }
  const bool queen_live = a.is_live(colony.queen);
  const size_t queen_row = queen_live ? colony.queen.row : n;
  if (whole_columns) {
    for_ant_views(out, first, n, [&](size_t r, AntView& v) {
      fill_ant_view<true>(a, r, r == queen_row, label, v);
    });
  } else {
    for_ant_views(out, first, n, [&](size_t r, AntView& v) {
      fill_ant_view<false>(a, r, r == queen_row, label, v);
    });
  }
  return first + n;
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

// The active colony's views in row order, then each dormant colony's under a label of their own.
SharedList<AntView> ant_views(const sim::World& world, std::span<const sim::Colony> dormant,
                              const std::shared_ptr<const std::string>& species, FrameMode mode,
                              FrameScratch& scratch) {
  size_t ant_count = world.ants.size();
  for (const sim::Colony& c : dormant) ant_count += c.ants.size();
  const auto shared = scratch.ants.next(/*keep_rows=*/true);
  std::vector<AntView>& ants = *shared;
  ants.reserve(ant_count);
  size_t filled = put_ant_views(world, species, mode, ants, 0);
  if (!dormant.empty() && !scratch.dormant_species)
    scratch.dormant_species = std::make_shared<const std::string>(records::FRAME_SPECIES);
  for (const sim::Colony& c : dormant) {
    filled = put_ant_views(c, scratch.dormant_species, mode, ants, filled);
  }
  ants.resize(filled);
  return shared;
}

SharedList<BroodRow> brood_rows(const sim::World& world, std::span<const sim::Colony> dormant,
                                RowBuffers<BroodRow>& buffers) {
  size_t brood_count = world.brood.size();
  for (const sim::Colony& c : dormant) brood_count += c.brood.size();
  const auto shared = buffers.next(/*keep_rows=*/true);
  std::vector<BroodRow>& brood = *shared;
  brood.reserve(brood_count);
  size_t filled = put_brood_rows(world.brood, brood, 0);
  for (const sim::Colony& c : dormant) filled = put_brood_rows(c.brood, brood, filled);
  brood.resize(filled);
  return shared;
}

}  // namespace

void put_frame_rows(const sim::World& world, std::span<const sim::Colony> dormant,
                    const std::shared_ptr<const std::string>& species, FrameMode mode,
                    FrameScratch& scratch, FrameSnapshot& f) {
  f.ants = ant_views(world, dormant, species, mode, scratch);
  f.brood = brood_rows(world, dormant, scratch.brood);
  f.predators = predator_rows(world.site.predators, scratch.predators);
  f.items = item_rows(world, scratch.items);
}

}  // namespace velmora::app
