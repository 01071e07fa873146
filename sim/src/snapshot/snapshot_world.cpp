#include "snapshot/snapshot_world.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/column_store.h"
#include "ecosystem/construction.h"
#include "ecosystem/founding.h"
#include "numeric.h"
#include "snapshot/load_shape.h"
#include "snapshot/snapshot.h"
#include "snapshot/snapshot_load.h"

namespace velmora::sim {

namespace {

// A column in another element type, of exactly the source's length.
template <class Out, class In, class F>
std::vector<Out> convert_column(const std::vector<In>& in, F convert) {
  std::vector<Out> out;
  out.reserve(in.size());
  for (const In& e : in) out.push_back(convert(e));
  return out;
}

WireAntHandle wire_handle(AntHandle h) { return {h.row, h.id}; }
AntHandle world_handle(WireAntHandle h) { return {h.first, h.second}; }

// The saved forms of the store cells whose element type on the wire differs from the store's;
// each `snapshot_cell_to_wire` has its inverse `snapshot_cell_from_wire`, picked by the store's
// element type.
uint8_t snapshot_cell_to_wire(BehaviourState b) { return static_cast<uint8_t>(b); }
BehaviourState snapshot_cell_from_wire(uint8_t b, std::type_identity<BehaviourState>) {
  return static_cast<BehaviourState>(b);
}
uint8_t snapshot_cell_to_wire(AlateCaste c) { return static_cast<uint8_t>(c); }
AlateCaste snapshot_cell_from_wire(uint8_t c, std::type_identity<AlateCaste>) {
  return static_cast<AlateCaste>(c);
}
WireAntHandle snapshot_cell_to_wire(AntHandle h) { return wire_handle(h); }
AntHandle snapshot_cell_from_wire(WireAntHandle h, std::type_identity<AntHandle>) {
  return world_handle(h);
}
std::optional<WireAntHandle> snapshot_cell_to_wire(const std::optional<AntHandle>& h) {
  if (!h) return std::nullopt;
  return wire_handle(*h);
}
std::optional<AntHandle> snapshot_cell_from_wire(const std::optional<WireAntHandle>& h,
                                                 std::type_identity<std::optional<AntHandle>>) {
  if (!h) return std::nullopt;
  return world_handle(*h);
}
std::pair<int8_t, int8_t> snapshot_cell_to_wire(Heading h) { return {h.dx, h.dy}; }
Heading snapshot_cell_from_wire(std::pair<int8_t, int8_t> h, std::type_identity<Heading>) {
  return Heading{h.first, h.second};
}
WireRecentEvents snapshot_cell_to_wire(const RecentEvents& r) {
  WireRecentEvents out{};
  for (size_t k = 0; k < r.size(); ++k) out[k] = {static_cast<uint8_t>(r[k].kind), r[k].tick};
  return out;
}
RecentEvents snapshot_cell_from_wire(const WireRecentEvents& r, std::type_identity<RecentEvents>) {
  RecentEvents out{};
  for (size_t k = 0; k < r.size(); ++k) {
    out[k] = RecentEvent{static_cast<RecentEventKind>(r[k].first), r[k].second};
  }
  return out;
}

// A store's column into its snapshot field: copied whole where the forms agree, cell by cell
// otherwise. The store's id counter travels the same way.
template <class Wire, class Cell>
void store_column_to_snapshot(std::vector<Wire>& field, const std::vector<Cell>& column) {
  if constexpr (std::is_same_v<Wire, Cell>) {
    field = column;
  } else {
    field = convert_column<Wire>(column, [](const Cell& c) { return snapshot_cell_to_wire(c); });
  }
}
void store_column_to_snapshot(uint32_t& field, uint32_t next_id) { field = next_id; }

// The inverse: the snapshot field moved into the store, or converted cell by cell.
template <class Wire, class Cell>
void store_column_from_snapshot(std::vector<Wire>& field, std::vector<Cell>& column) {
  if constexpr (std::is_same_v<Wire, Cell>) {
    column = std::move(field);
  } else {
    column = convert_column<Cell>(field, [](const Wire& w) {
      return snapshot_cell_from_wire(w, std::type_identity<Cell>{});
    });
  }
}
void store_column_from_snapshot(uint32_t& field, uint32_t& next_id) { next_id = field; }

// The store columns the snapshot leaves out on purpose: the corpses' carried flags, which a load
// rebuilds from the carriers. Any other store column without its field stops the build.
template <class Snapshot>
constexpr bool is_unsaved_store_column(std::string_view store_column) {
  return store_column == "corpse_carried";
}

// Pairs the snapshot field <prefix>_<name> with the store's column `name`.
#define VELMORA_SNAPSHOT_PAIR(prefix, store, name)                             \
  if constexpr (requires { s.prefix##_##name; }) {                             \
    pair(s.prefix##_##name, store.name);                                       \
  } else {                                                                     \
    static_assert(is_unsaved_store_column<Snapshot>(#prefix "_" #name),        \
                  "a store column has no snapshot field: " #prefix "_" #name); \
  }
#define VELMORA_SNAPSHOT_ANT_COLUMN(type, name, ...) VELMORA_SNAPSHOT_PAIR(ant, w.ants, name)
#define VELMORA_SNAPSHOT_BROOD_COLUMN(type, name, ...) VELMORA_SNAPSHOT_PAIR(brood, w.brood, name)
#define VELMORA_SNAPSHOT_ALATE_COLUMN(type, name, ...) VELMORA_SNAPSHOT_PAIR(alate, w.alates, name)
#define VELMORA_SNAPSHOT_FOOD_COLUMN(type, name, ...) VELMORA_SNAPSHOT_PAIR(food, w.site.food, name)
#define VELMORA_SNAPSHOT_CORPSE_COLUMN(type, name, ...) \
  VELMORA_SNAPSHOT_PAIR(corpse, w.site.corpses, name)
#define VELMORA_SNAPSHOT_PREDATOR_COLUMN(type, name, ...) \
  VELMORA_SNAPSHOT_PAIR(predator, w.site.predators, name)

// Calls pair(snapshot field, store member) for every column of every column store, and for each
// store's id counter, from the stores' own column lists. Snapshot and World are both const (the
// save) or both not (the load). The wire order is visit's, not this one.
template <class Snapshot, class WorldRef, class Pair>
void pair_snapshot_store_columns(Snapshot& s, WorldRef& w, Pair&& pair) {
  VELMORA_ANT_COLUMNS(VELMORA_SNAPSHOT_ANT_COLUMN)
  VELMORA_BROOD_COLUMNS(VELMORA_SNAPSHOT_BROOD_COLUMN)
  VELMORA_ALATE_COLUMNS(VELMORA_SNAPSHOT_ALATE_COLUMN)
  VELMORA_FOOD_COLUMNS(VELMORA_SNAPSHOT_FOOD_COLUMN)
  VELMORA_CORPSE_COLUMNS(VELMORA_SNAPSHOT_CORPSE_COLUMN)
  VELMORA_PREDATOR_COLUMNS(VELMORA_SNAPSHOT_PREDATOR_COLUMN)
  VELMORA_SNAPSHOT_PAIR(ant, w.ants, next_id)
  VELMORA_SNAPSHOT_PAIR(brood, w.brood, next_id)
  VELMORA_SNAPSHOT_PAIR(alate, w.alates, next_id)
  VELMORA_SNAPSHOT_PAIR(food, w.site.food, next_id)
  VELMORA_SNAPSHOT_PAIR(corpse, w.site.corpses, next_id)
  VELMORA_SNAPSHOT_PAIR(predator, w.site.predators, next_id)
}

#undef VELMORA_SNAPSHOT_ANT_COLUMN
#undef VELMORA_SNAPSHOT_BROOD_COLUMN
#undef VELMORA_SNAPSHOT_ALATE_COLUMN
#undef VELMORA_SNAPSHOT_FOOD_COLUMN
#undef VELMORA_SNAPSHOT_CORPSE_COLUMN
#undef VELMORA_SNAPSHOT_PREDATOR_COLUMN
#undef VELMORA_SNAPSHOT_PAIR

// The world's three-state byte as the record's optional byte: 2 (none) is absent, and only the
// low bit of any other byte is kept.
std::optional<uint8_t> three_state_to_wire(ExtremeEvent e) {
  const auto b = static_cast<uint8_t>(e);
  if (b == 2) return std::nullopt;
  return static_cast<uint8_t>(b & 1);
}
// Back: absent is none; any present byte other than 0 is the cold one.
ExtremeEvent three_state_from_wire(std::optional<uint8_t> b) {
  if (!b) return ExtremeEvent::None;
  return *b != 0 ? ExtremeEvent::Cold : ExtremeEvent::Heat;
}

std::optional<int16_t> tenths_of(std::optional<float> degrees) {
  if (!degrees) return std::nullopt;
  return temperature_to_tenths(*degrees);
}
std::optional<float> degrees_of(std::optional<int16_t> tenths) {
  if (!tenths) return std::nullopt;
  return static_cast<float>(*tenths) / 10.0f;
}

// Lengthens a column that older saves may lack to the ant count with zeros; a longer one is kept.
template <class T>
void pad_to(std::vector<T>& column, size_t n) {
  if (column.size() < n) column.resize(n, T{});
}

}  // namespace

int16_t temperature_to_tenths(float degrees) {
  const float tenths = std::round(degrees * 10.0f);
  return sat_cast<int16_t>(tenths);
}

SaveSnapshot SaveSnapshot::from_world(const World& w) {
  const SharedSite& site = w.site;
  SaveSnapshot s;
  s.world_seed = site.seed;
  s.species = Species::LasiusNiger;
  s.colony_id = w.colony_id;
  s.clock_tick = site.clock.tick;
  s.world_tick = site.tick;
  s.tiles = site.tiles;
  s.moisture = site.moisture;
  s.temperature = site.fields.temperature;
  s.oxygen = site.fields.oxygen;
  s.carbon_dioxide = site.fields.carbon_dioxide;
  s.soil_stress = site.fields.soil_stress;
  s.organic_load = site.fields.organic_load;
  s.microbial_pressure = site.fields.microbial_pressure;
  // Every column store, with its id counter.
  pair_snapshot_store_columns(
      s, w, [](auto& field, const auto& store) { store_column_to_snapshot(field, store); });

  s.trail_grid = w.trail.values.vector();
  s.alarm_grid = w.alarm.values.vector();
  s.nest_grid = w.nest.values.vector();
  s.rng_state = w.rng.state;
  s.rng_increment = w.rng.increment;
  s.nest_entrance = w.nest_entrance;
  s.granary = w.granary;
  s.brood_pacing = w.brood_pacing;

  const QueenLayingState& q = w.queen_laying;
  s.queen_laying = SnapshotLayingState{q.x,
                                       q.y,
                                       q.reserve,
                                       q.laying_drive,
                                       q.queen_boldness,
                                       q.blend_boldness,
                                       q.blended_eggs_left,
                                       q.lineage,
                                       q.alternate_caste,
                                       q.egg_counter};
  s.queen = wire_handle(w.queen);
  s.dig_marks = w.dig_marks;
  s.spoil_loads = w.spoil_loads;
  s.sand_collapse_queue =
      convert_column<WireSandCollapse>(w.sand_collapse_queue, [](const SandCollapse& c) {
        return WireSandCollapse{c.x, c.y, c.deadline};
      });

  s.midden_anchor = w.midden_anchor;
  s.observation_points = w.observation_points;
  s.colony_flags = {
      w.earns_points,           w.first_egg_reached,      w.first_worker_reached,
      w.first_trail_reached,    w.first_chamber_reached,  w.first_midden_reached,
      w.first_dig_reached,      w.first_predator_reached, w.structural_collapse_reported,
      w.winter_survived_reached};
  s.milestone_tiles = {w.first_worker_tile, w.first_trail_tile, w.first_midden_tile};
  s.population_hundreds = w.population_hundreds;
  s.was_winter = w.was_winter;
  s.owned_upgrades = w.owned_upgrades;
  s.placed_upgrades =
      convert_column<WirePlacedUpgrade>(w.placed_upgrades, [](const PlacedUpgrade& u) {
        return WirePlacedUpgrade{static_cast<uint8_t>(u.kind), u.x, u.y};
      });
  s.reproductive_accumulator = w.reproductive_accumulator;
  s.winters_survived = w.winters_survived;
  s.colony_traits = w.colony_traits;
  s.last_flight_year =
      w.flown_this_year != 0 ? std::optional<uint32_t>(w.last_flight_year) : std::nullopt;
  s.flight_countdown = w.flight_countdown;
  s.lifetime_counters = {w.eggs_laid_total,
                         w.soil_moved_total,
                         w.most_open_regions,
                         w.eggs_hatched,
                         w.larvae_pupated,
                         w.worker_distance,
                         w.queen_distance,
                         w.largest_midden,
                         w.grooming_sessions_total,
                         w.infections_caught_total,
                         w.infections_survived_total,
                         w.alates_reared,
                         w.nuptial_flights,
                         w.predators_seen,
                         w.ants_killed_by_predators,
                         w.trail_deposits_total,
                         w.predator_attacks,
                         w.predators_killed,
                         w.drinking_visits_total,
                         w.food_spoiled_total};
  s.oldest_death_age = w.oldest_death_age;
  s.largest_population = w.largest_population;
  s.deepest_row = w.deepest_row;
  s.workers_eclosed = w.workers_eclosed;
  s.deaths = w.deaths;
  s.food_delivered_total = w.food_delivered_total;

  s.flood_flags = site.flood_flags;
  s.flood_counters = site.flood_counters;
  s.raining = site.raining;
  s.rain_ticks_left = site.rain_ticks_left;
  s.wind = site.wind;
  s.rain_outlook = site.rain_outlook;
  s.event_active = site.event_active;
  s.event_kind = three_state_to_wire(site.event_kind);
  s.event_ticks_left = site.event_ticks_left;
  s.weather_override = site.weather_override;
  s.pending_tile_commands =
      convert_column<WirePendingTileCommand>(w.pending_tile_commands, [](const auto& c) {
        return WirePendingTileCommand{static_cast<uint8_t>(c.kind), c.x, c.y, c.value};
      });
  s.map_width = w.map_width;
  s.map_height = w.map_height;
  s.surface_entrance_x = w.surface_entrance_x;
  s.granary_last_hour = w.granary_last_hour;
  s.worker_distance_remainder = w.worker_distance_remainder;
  s.queen_distance_remainder = w.queen_distance_remainder;
  s.last_predator_count = w.last_predator_count;
  s.laying_pause_logged = w.laying_pause_logged;
  s.laying_resume_logged = w.laying_resume_logged;
  s.laying_paused = w.laying_paused;
  s.storm_seen = w.storm_seen;
  s.extreme_event_seen = three_state_to_wire(w.extreme_event_seen);
  s.flood_risk_reported = w.flood_risk_reported;
  s.dig_demand = w.dig_demand;
  s.real_air_temp_tenths = tenths_of(site.real_air_temp);
  s.real_air_mean_tenths = tenths_of(site.real_air_mean);
  switch (site.clock.winter_override) {
    case WinterOverride::No:
      s.winter_override = false;
      break;
    case WinterOverride::Yes:
      s.winter_override = true;
      break;
    default:
      s.winter_override = std::nullopt;
      break;
  }
  s.real_sample_count = site.real_sample_count;
  return s;
}

World SaveSnapshot::into_world() && {
  SaveSnapshot& s = *this;
  // The default world of the seed, founded with the saved id and traits: whatever the record
  // does not carry keeps the value this world gives it. No starter brood or workers: the saved
  // stores replace them anyway.
  const TilePos sites[] = {DEFAULT_NEST_SITE};
  World w = found_colony_world(
      SharedSite::create(s.world_seed, generate_terrain(s.world_seed, sites, std::nullopt)),
      DEFAULT_NEST_SITE.x, DEFAULT_NEST_SITE.y, s.world_seed, s.colony_traits, s.colony_id,
      MAP_WIDTH, MAP_HEIGHT);

  // The site. The calendar comes back as a Sandbox calendar at the saved clock tick; the loader's
  // caller sets up a Real one.
  SharedSite& site = w.site;
  site.clock = SimClock{};
  site.clock.tick = s.clock_tick;
  site.seed = s.world_seed;
  site.tick = s.world_tick;
  site.tiles = std::move(s.tiles);
  site.moisture = std::move(s.moisture);
  site.fields.install(std::move(s.temperature), std::move(s.oxygen), std::move(s.carbon_dioxide),
                      std::move(s.soil_stress), std::move(s.organic_load),
                      std::move(s.microbial_pressure));
  site.flood_flags = std::move(s.flood_flags);
  site.flood_counters = std::move(s.flood_counters);
  site.raining = s.raining;
  site.rain_ticks_left = s.rain_ticks_left;
  site.wind = s.wind;
  site.rain_outlook = s.rain_outlook;
  site.event_active = s.event_active;
  site.event_ticks_left = s.event_ticks_left;
  site.weather_override = s.weather_override;
  site.real_sample_count = s.real_sample_count;
  site.real_air_temp = degrees_of(s.real_air_temp_tenths);
  site.real_air_mean = degrees_of(s.real_air_mean_tenths);
  site.event_kind = three_state_from_wire(s.event_kind);
  // After the calendar, with which the flag shares its storage.
  site.clock.winter_override = !s.winter_override   ? WinterOverride::FromCalendar
                               : *s.winter_override ? WinterOverride::Yes
                                                    : WinterOverride::No;

  // The colony.
  w.rng = ColonyRng::from_parts(s.rng_state, s.rng_increment);
  AntStore& a = w.ants;
  const size_t n = s.ant_position.size();
  // Every column store, with its id counter; the site's stores replace the founded site's.
  pair_snapshot_store_columns(
      s, w, [](auto& field, auto& store) { store_column_from_snapshot(field, store); });
  // The columns that saves from before them lack.
  for (auto* column :
       {&a.distance_walked, &a.food_delivered, &a.soil_moved, &a.brood_moved, &a.corpses_removed,
        &a.grooming_sessions, &a.infections_caught, &a.infections_survived, &a.drinking_visits,
        &a.trail_deposits, &a.alarm_deposits, &a.predator_assists}) {
    pad_to(*column, n);
  }
  pad_to(a.distance_remainder, n);

  w.trail.values.assign(std::move(s.trail_grid));
  w.alarm.values.assign(std::move(s.alarm_grid));
  w.nest.values.assign(std::move(s.nest_grid));

  w.brood_pacing = s.brood_pacing;
  const SnapshotLayingState& q = s.queen_laying;
  w.queen_laying = QueenLayingState{q.egg_counter,
                                    q.x,
                                    q.y,
                                    q.reserve,
                                    q.laying_drive,
                                    q.queen_boldness,
                                    q.blend_boldness,
                                    q.blended_eggs_left,
                                    q.lineage,
                                    q.alternate_caste};
  w.queen = world_handle(s.queen);
  w.dig_marks = std::move(s.dig_marks);
  w.spoil_loads = s.spoil_loads;
  w.sand_collapse_queue =
      convert_column<SandCollapse>(s.sand_collapse_queue, [](const WireSandCollapse& c) {
        return SandCollapse{std::get<0>(c), std::get<1>(c), std::get<2>(c)};
      });
  w.nest_entrance = s.nest_entrance;
  w.granary = s.granary;

  w.midden_anchor = s.midden_anchor;
  w.observation_points = s.observation_points;
  uint8_t* const flags[] = {
      &w.earns_points,           &w.first_egg_reached,      &w.first_worker_reached,
      &w.first_trail_reached,    &w.first_chamber_reached,  &w.first_midden_reached,
      &w.first_dig_reached,      &w.first_predator_reached, &w.structural_collapse_reported,
      &w.winter_survived_reached};
  for (size_t k = 0; k < s.colony_flags.size(); ++k) *flags[k] = s.colony_flags[k];
  w.first_worker_tile = s.milestone_tiles[0];
  w.first_trail_tile = s.milestone_tiles[1];
  w.first_midden_tile = s.milestone_tiles[2];
  w.population_hundreds = s.population_hundreds;
  w.was_winter = s.was_winter;
  w.owned_upgrades = s.owned_upgrades;
  w.placed_upgrades =
      convert_column<PlacedUpgrade>(s.placed_upgrades, [](const WirePlacedUpgrade& u) {
        return PlacedUpgrade{std::get<1>(u), std::get<2>(u),
                             static_cast<PlacedUpgradeKind>(std::get<0>(u))};
      });
  w.reproductive_accumulator = s.reproductive_accumulator;
  w.winters_survived = s.winters_survived;
  w.flown_this_year = s.last_flight_year ? 1 : 0;
  w.last_flight_year = s.last_flight_year.value_or(0);
  w.flight_countdown = s.flight_countdown;
  uint64_t* const counters[] = {&w.eggs_laid_total,
                                &w.soil_moved_total,
                                &w.most_open_regions,
                                &w.eggs_hatched,
                                &w.larvae_pupated,
                                &w.worker_distance,
                                &w.queen_distance,
                                &w.largest_midden,
                                &w.grooming_sessions_total,
                                &w.infections_caught_total,
                                &w.infections_survived_total,
                                &w.alates_reared,
                                &w.nuptial_flights,
                                &w.predators_seen,
                                &w.ants_killed_by_predators,
                                &w.trail_deposits_total,
                                &w.predator_attacks,
                                &w.predators_killed,
                                &w.drinking_visits_total,
                                &w.food_spoiled_total};
  for (size_t k = 0; k < s.lifetime_counters.size(); ++k) *counters[k] = s.lifetime_counters[k];
  w.oldest_death_age = s.oldest_death_age;
  w.largest_population = s.largest_population;
  w.deepest_row = s.deepest_row;
  w.workers_eclosed = s.workers_eclosed;
  w.deaths = s.deaths;
  w.food_delivered_total = s.food_delivered_total;
  w.map_width = s.map_width;
  w.map_height = s.map_height;
  w.surface_entrance_x = s.surface_entrance_x;
  w.granary_last_hour = s.granary_last_hour;
  w.worker_distance_remainder = s.worker_distance_remainder;
  w.queen_distance_remainder = s.queen_distance_remainder;
  w.last_predator_count = s.last_predator_count;
  w.laying_pause_logged = s.laying_pause_logged;
  w.laying_resume_logged = s.laying_resume_logged;
  w.laying_paused = s.laying_paused;
  w.storm_seen = s.storm_seen;
  w.flood_risk_reported = s.flood_risk_reported;
  w.extreme_event_seen = three_state_from_wire(s.extreme_event_seen);
  w.pending_tile_commands =
      convert_column<PendingTileCommand>(s.pending_tile_commands, [](const auto& c) {
        return PendingTileCommand{std::get<3>(c), std::get<1>(c), std::get<2>(c),
                                  static_cast<TileCommandKind>(std::get<0>(c))};
      });
  uint32_t marked = 0;
  for (uint8_t m : w.dig_marks) marked += m;
  w.dig_mark_count = marked;

  // Which corpses are being carried follows from the carriers, once both stores are in place. A
  // carrier naming no corpse row marks nothing.
  const std::vector<uint64_t> carried = collect_present_values(w.ants.carrying_corpse);
  CorpseStore& corpses = site.corpses;
  corpses.sync_columns();
  std::fill(corpses.carried.begin(), corpses.carried.end(), uint8_t{0});
  for (uint64_t row : carried) {
    if (row < corpses.carried.size()) corpses.carried[row] = 1;
  }

  // The tick's working lists start afresh.
  w.events.clear();
  w.previous_positions.clear();
  w.current_positions.clear();
  w.changed_tiles.clear();
  w.last_dig.reset();

  w.rebuild_navigation();
  // A saved dig demand wins over the rebuilt one, 0.0 included.
  if (s.dig_demand) w.dig_demand = *s.dig_demand;
  w.grow_scratch();
  return w;
}

Result<std::vector<uint8_t>, std::string> encode_save_snapshot(const World& world) {
  // Every sequence carries its count and the writer only grows, so no value can fail here.
  return encode_snapshot_bytes(SaveSnapshot::from_world(world));
}

void fix_up_v41_snapshot(World& world) {
  const AntStore& ants = world.ants;
  const AntHandle queen = world.queen;
  if (!ants.is_live(queen)) return;
  const size_t r = queen.row;
  if (r >= world.ants.lifespan.size() || r >= world.ants.age.size()) return;
  const uint64_t lifespan = world.ants.lifespan[r];
  const uint64_t age = world.ants.age[r];
  constexpr uint64_t SEVEN_THOUSAND_TWO_HUNDRED_DAYS = 103'680'000;
  const uint64_t repaired =
      lifespan * 48 > age ? lifespan * 48 : age + SEVEN_THOUSAND_TWO_HUNDRED_DAYS;
  world.ants.lifespan[r] = static_cast<uint32_t>(std::min<uint64_t>(repaired, UINT32_MAX));
}

Result<World, std::string> decode_save_snapshot(std::span<const uint8_t> bytes) {
  auto decoded = read_save_snapshot(bytes);
  if (!decoded) return Fail{std::move(decoded.error())};
  const auto refuse = [](std::string_view part) {
    return Fail{"save body shape mismatch: " + std::string(part)};
  };
  // The rebuild refills the per-ant position copies from both position columns.
  if (decoded->record.ant_previous_position.size() != decoded->record.ant_position.size()) {
    return refuse("ant store");
  }
  World world = std::move(decoded->record).into_world();
  // The rebuild has padded the late ant columns and repaired the corpse columns; anything
  // still out of shape cannot be used.
  std::string_view bad = site_shape_error(world.site);
  if (bad.empty()) bad = colony_shape_error(world);
  if (!bad.empty()) return refuse(bad);
  if (decoded->version == SNAPSHOT_VERSION_41) fix_up_v41_snapshot(world);
  return world;
}

}  // namespace velmora::sim
