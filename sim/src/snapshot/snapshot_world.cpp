#include "snapshot/snapshot_world.h"

#include <algorithm>
#include <cmath>
#include <iterator>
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

// The saved forms of the values whose type on the wire differs from the world's: store cells,
// whole records and a few single values. Each `to_wire` has its inverse `from_wire`, picked by
// the world's type.
uint8_t to_wire(BehaviourState b) { return static_cast<uint8_t>(b); }
BehaviourState from_wire(uint8_t b, std::type_identity<BehaviourState>) {
  return static_cast<BehaviourState>(b);
}
uint8_t to_wire(AlateCaste c) { return static_cast<uint8_t>(c); }
AlateCaste from_wire(uint8_t c, std::type_identity<AlateCaste>) {
  return static_cast<AlateCaste>(c);
}
WireAntHandle to_wire(AntHandle h) { return wire_handle(h); }
AntHandle from_wire(WireAntHandle h, std::type_identity<AntHandle>) { return world_handle(h); }
std::optional<WireAntHandle> to_wire(const std::optional<AntHandle>& h) {
  if (!h) return std::nullopt;
  return wire_handle(*h);
}
std::optional<AntHandle> from_wire(const std::optional<WireAntHandle>& h,
                                   std::type_identity<std::optional<AntHandle>>) {
  if (!h) return std::nullopt;
  return world_handle(*h);
}
std::pair<int8_t, int8_t> to_wire(Heading h) { return {h.dx, h.dy}; }
Heading from_wire(std::pair<int8_t, int8_t> h, std::type_identity<Heading>) {
  return Heading{h.first, h.second};
}
WireRecentEvents to_wire(const RecentEvents& r) {
  WireRecentEvents out{};
  for (size_t k = 0; k < r.size(); ++k) out[k] = {static_cast<uint8_t>(r[k].kind), r[k].tick};
  return out;
}
RecentEvents from_wire(const WireRecentEvents& r, std::type_identity<RecentEvents>) {
  RecentEvents out{};
  for (size_t k = 0; k < r.size(); ++k) {
    out[k] = RecentEvent{static_cast<RecentEventKind>(r[k].first), r[k].second};
  }
  return out;
}
WireSandCollapse to_wire(const SandCollapse& c) { return {c.x, c.y, c.deadline}; }
SandCollapse from_wire(const WireSandCollapse& c, std::type_identity<SandCollapse>) {
  return SandCollapse{std::get<0>(c), std::get<1>(c), std::get<2>(c)};
}
WirePlacedUpgrade to_wire(const PlacedUpgrade& u) {
  return {static_cast<uint8_t>(u.kind), u.x, u.y};
}
PlacedUpgrade from_wire(const WirePlacedUpgrade& u, std::type_identity<PlacedUpgrade>) {
  return PlacedUpgrade{std::get<1>(u), std::get<2>(u),
                       static_cast<PlacedUpgradeKind>(std::get<0>(u))};
}
WirePendingTileCommand to_wire(const PendingTileCommand& c) {
  return {static_cast<uint8_t>(c.kind), c.x, c.y, c.value};
}
PendingTileCommand from_wire(const WirePendingTileCommand& c,
                             std::type_identity<PendingTileCommand>) {
  return PendingTileCommand{std::get<3>(c), std::get<1>(c), std::get<2>(c),
                            static_cast<TileCommandKind>(std::get<0>(c))};
}
SnapshotLayingState to_wire(const QueenLayingState& q) {
  return SnapshotLayingState{q.x,
                             q.y,
                             q.reserve,
                             q.laying_drive,
                             q.queen_boldness,
                             q.blend_boldness,
                             q.blended_eggs_left,
                             q.lineage,
                             q.alternate_caste,
                             q.egg_counter};
}
QueenLayingState from_wire(const SnapshotLayingState& q, std::type_identity<QueenLayingState>) {
  return QueenLayingState{q.egg_counter,
                          q.x,
                          q.y,
                          q.reserve,
                          q.laying_drive,
                          q.queen_boldness,
                          q.blend_boldness,
                          q.blended_eggs_left,
                          q.lineage,
                          q.alternate_caste};
}
// The world's three-state byte as the record's optional byte: 2 (none) is absent, and only the
// low bit of any other byte is kept.
std::optional<uint8_t> to_wire(ExtremeEvent e) {
  const auto b = static_cast<uint8_t>(e);
  if (b == 2) return std::nullopt;
  return static_cast<uint8_t>(b & 1);
}
// Back: absent is none; any present byte other than 0 is the cold one.
ExtremeEvent from_wire(std::optional<uint8_t> b, std::type_identity<ExtremeEvent>) {
  if (!b) return ExtremeEvent::None;
  return *b != 0 ? ExtremeEvent::Cold : ExtremeEvent::Heat;
}
// Real air temperatures: the world keeps degrees, the record tenths of a degree.
std::optional<int16_t> to_wire(const std::optional<float>& degrees) {
  if (!degrees) return std::nullopt;
  return temperature_to_tenths(*degrees);
}
std::optional<float> from_wire(std::optional<int16_t> tenths,
                               std::type_identity<std::optional<float>>) {
  if (!tenths) return std::nullopt;
  return static_cast<float>(*tenths) / 10.0f;
}
// The cold flag: the world's derive-from-the-calendar is absent.
std::optional<bool> to_wire(WinterOverride o) {
  switch (o) {
    case WinterOverride::No:
      return false;
    case WinterOverride::Yes:
      return true;
    default:
      return std::nullopt;
  }
}
WinterOverride from_wire(std::optional<bool> cold, std::type_identity<WinterOverride>) {
  if (!cold) return WinterOverride::FromCalendar;
  return *cold ? WinterOverride::Yes : WinterOverride::No;
}

// A world value into its snapshot field: copied where the forms agree, converted otherwise, and
// a store's column cell by cell.
template <class Wire, class Value>
void value_to_snapshot(Wire& field, const Value& value) {
  if constexpr (std::is_same_v<Wire, Value>) {
    field = value;
  } else {
    field = to_wire(value);
  }
}
template <class Wire, class Cell>
void value_to_snapshot(std::vector<Wire>& field, const std::vector<Cell>& column) {
  if constexpr (std::is_same_v<Wire, Cell>) {
    field = column;
  } else {
    field = convert_column<Wire>(column, [](const Cell& c) { return to_wire(c); });
  }
}

// The inverse: the snapshot field moved into the world, or converted.
template <class Wire, class Value>
void value_from_snapshot(Wire& field, Value& value) {
  if constexpr (std::is_same_v<Wire, Value>) {
    value = std::move(field);
  } else {
    value = from_wire(field, std::type_identity<Value>{});
  }
}
template <class Wire, class Cell>
void value_from_snapshot(std::vector<Wire>& field, std::vector<Cell>& column) {
  if constexpr (std::is_same_v<Wire, Cell>) {
    column = std::move(field);
  } else {
    column = convert_column<Cell>(
        field, [](const Wire& w) { return from_wire(w, std::type_identity<Cell>{}); });
  }
}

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

// The colony's one-shot flags, its milestone tiles and its lifetime counters, in the order of
// the record's arrays.
constexpr uint8_t Colony::*COLONY_FLAGS[] = {&Colony::earns_points,
                                             &Colony::first_egg_reached,
                                             &Colony::first_worker_reached,
                                             &Colony::first_trail_reached,
                                             &Colony::first_chamber_reached,
                                             &Colony::first_midden_reached,
                                             &Colony::first_dig_reached,
                                             &Colony::first_predator_reached,
                                             &Colony::structural_collapse_reported,
                                             &Colony::winter_survived_reached};
constexpr TilePos Colony::*MILESTONE_TILES[] = {
    &Colony::first_worker_tile, &Colony::first_trail_tile, &Colony::first_midden_tile};
constexpr uint64_t Colony::*LIFETIME_COUNTERS[] = {&Colony::eggs_laid_total,
                                                   &Colony::soil_moved_total,
                                                   &Colony::most_open_regions,
                                                   &Colony::eggs_hatched,
                                                   &Colony::larvae_pupated,
                                                   &Colony::worker_distance,
                                                   &Colony::queen_distance,
                                                   &Colony::largest_midden,
                                                   &Colony::grooming_sessions_total,
                                                   &Colony::infections_caught_total,
                                                   &Colony::infections_survived_total,
                                                   &Colony::alates_reared,
                                                   &Colony::nuptial_flights,
                                                   &Colony::predators_seen,
                                                   &Colony::ants_killed_by_predators,
                                                   &Colony::trail_deposits_total,
                                                   &Colony::predator_attacks,
                                                   &Colony::predators_killed,
                                                   &Colony::drinking_visits_total,
                                                   &Colony::food_spoiled_total};
static_assert(std::size(COLONY_FLAGS) == std::tuple_size_v<decltype(SaveSnapshot::colony_flags)>);
static_assert(std::size(MILESTONE_TILES) ==
              std::tuple_size_v<decltype(SaveSnapshot::milestone_tiles)>);
static_assert(std::size(LIFETIME_COUNTERS) ==
              std::tuple_size_v<decltype(SaveSnapshot::lifetime_counters)>);

// Calls pair(snapshot field, world value) for every value the record holds in one field of its
// own, whether the forms agree or a to_wire overload converts them; the few values that take
// more than one field, or a step of their own, are left to from_world and into_world. As with
// the store columns, the wire order is visit's, not this one.
template <class Snapshot, class WorldRef, class Pair>
void pair_snapshot_values(Snapshot& s, WorldRef& w, Pair&& pair) {
  auto& site = w.site;
  pair(s.world_seed, site.seed);
  pair(s.colony_id, w.colony_id);
  pair(s.clock_tick, site.clock.tick);
  pair(s.winter_override, site.clock.winter_override);
  pair(s.world_tick, site.tick);
  pair(s.tiles, site.tiles);
  pair(s.moisture, site.moisture);
  pair(s.flood_flags, site.flood_flags);
  pair(s.flood_counters, site.flood_counters);
  pair(s.raining, site.raining);
  pair(s.rain_ticks_left, site.rain_ticks_left);
  pair(s.wind, site.wind);
  pair(s.rain_outlook, site.rain_outlook);
  pair(s.event_active, site.event_active);
  pair(s.event_kind, site.event_kind);
  pair(s.event_ticks_left, site.event_ticks_left);
  pair(s.weather_override, site.weather_override);
  pair(s.real_air_temp_tenths, site.real_air_temp);
  pair(s.real_air_mean_tenths, site.real_air_mean);
  pair(s.real_sample_count, site.real_sample_count);

  pair(s.nest_entrance, w.nest_entrance);
  pair(s.granary, w.granary);
  pair(s.brood_pacing, w.brood_pacing);
  pair(s.queen_laying, w.queen_laying);
  pair(s.queen, w.queen);
  pair(s.dig_marks, w.dig_marks);
  pair(s.spoil_loads, w.spoil_loads);
  pair(s.sand_collapse_queue, w.sand_collapse_queue);
  pair(s.midden_anchor, w.midden_anchor);
  pair(s.observation_points, w.observation_points);
  for (size_t k = 0; k < std::size(COLONY_FLAGS); ++k) pair(s.colony_flags[k], w.*COLONY_FLAGS[k]);
  for (size_t k = 0; k < std::size(MILESTONE_TILES); ++k) {
    pair(s.milestone_tiles[k], w.*MILESTONE_TILES[k]);
  }
  pair(s.population_hundreds, w.population_hundreds);
  pair(s.was_winter, w.was_winter);
  pair(s.owned_upgrades, w.owned_upgrades);
  pair(s.placed_upgrades, w.placed_upgrades);
  pair(s.reproductive_accumulator, w.reproductive_accumulator);
  pair(s.winters_survived, w.winters_survived);
  pair(s.colony_traits, w.colony_traits);
  pair(s.flight_countdown, w.flight_countdown);
  for (size_t k = 0; k < std::size(LIFETIME_COUNTERS); ++k) {
    pair(s.lifetime_counters[k], w.*LIFETIME_COUNTERS[k]);
  }
  pair(s.oldest_death_age, w.oldest_death_age);
  pair(s.largest_population, w.largest_population);
  pair(s.deepest_row, w.deepest_row);
  pair(s.workers_eclosed, w.workers_eclosed);
  pair(s.deaths, w.deaths);
  pair(s.food_delivered_total, w.food_delivered_total);
  pair(s.pending_tile_commands, w.pending_tile_commands);
  pair(s.map_width, w.map_width);
  pair(s.map_height, w.map_height);
  pair(s.surface_entrance_x, w.surface_entrance_x);
  pair(s.granary_last_hour, w.granary_last_hour);
  pair(s.worker_distance_remainder, w.worker_distance_remainder);
  pair(s.queen_distance_remainder, w.queen_distance_remainder);
  pair(s.last_predator_count, w.last_predator_count);
  pair(s.laying_pause_logged, w.laying_pause_logged);
  pair(s.laying_resume_logged, w.laying_resume_logged);
  pair(s.laying_paused, w.laying_paused);
  pair(s.storm_seen, w.storm_seen);
  pair(s.extreme_event_seen, w.extreme_event_seen);
  pair(s.flood_risk_reported, w.flood_risk_reported);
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
  const auto save = [](auto& field, const auto& value) { value_to_snapshot(field, value); };
  // Every column store with its id counter, then every value with a field of its own.
  pair_snapshot_store_columns(s, w, save);
  pair_snapshot_values(s, w, save);

  s.species = Species::LasiusNiger;
  s.temperature = site.fields.temperature;
  s.oxygen = site.fields.oxygen;
  s.carbon_dioxide = site.fields.carbon_dioxide;
  s.soil_stress = site.fields.soil_stress;
  s.organic_load = site.fields.organic_load;
  s.microbial_pressure = site.fields.microbial_pressure;
  s.trail_grid = w.trail.values.vector();
  s.alarm_grid = w.alarm.values.vector();
  s.nest_grid = w.nest.values.vector();
  s.rng_state = w.rng.state;
  s.rng_increment = w.rng.increment;
  s.last_flight_year =
      w.flown_this_year != 0 ? std::optional<uint32_t>(w.last_flight_year) : std::nullopt;
  s.dig_demand = w.dig_demand;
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

  // The calendar comes back as a Sandbox calendar at the saved clock tick, with the saved cold
  // flag; the loader's caller sets up a Real one.
  SharedSite& site = w.site;
  site.clock = SimClock{};
  // Every column store with its id counter (the site's stores replace the founded site's), then
  // every value with a field of its own.
  const auto load = [](auto& field, auto& value) { value_from_snapshot(field, value); };
  pair_snapshot_store_columns(s, w, load);
  pair_snapshot_values(s, w, load);

  site.fields.install(std::move(s.temperature), std::move(s.oxygen), std::move(s.carbon_dioxide),
                      std::move(s.soil_stress), std::move(s.organic_load),
                      std::move(s.microbial_pressure));
  w.trail.values.assign(std::move(s.trail_grid));
  w.alarm.values.assign(std::move(s.alarm_grid));
  w.nest.values.assign(std::move(s.nest_grid));
  w.rng = ColonyRng::from_parts(s.rng_state, s.rng_increment);
  w.flown_this_year = s.last_flight_year ? 1 : 0;
  w.last_flight_year = s.last_flight_year.value_or(0);

  // The columns that saves from before them lack.
  AntStore& a = w.ants;
  const size_t n = a.position.size();
  for (auto* column :
       {&a.distance_walked, &a.food_delivered, &a.soil_moved, &a.brood_moved, &a.corpses_removed,
        &a.grooming_sessions, &a.infections_caught, &a.infections_survived, &a.drinking_visits,
        &a.trail_deposits, &a.alarm_deposits, &a.predator_assists}) {
    pad_to(*column, n);
  }
  pad_to(a.distance_remainder, n);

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
  return decode_save_snapshot(read_save_snapshot(bytes));
}

Result<World, std::string> decode_save_snapshot(Result<DecodedSnapshot, std::string> decoded) {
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
