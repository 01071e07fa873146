#pragma once
// The save snapshot: the byte image of one live World, the shared site with its active colony.
// Dormant colonies travel elsewhere, in the ecosystem session.
//
// Wire layout:
//   bytes 0..3   the magic "AFRM" (41 46 52 4D)
//   bytes 4..7   the version, unsigned 32-bit little-endian: 42 is written; 41 and 42 are read,
//                with the same body (41 differs only in how the queen's lifespan is meant)
//   bytes 8..    the body: the SaveSnapshot record in the compact encoding, its 191 values in
//                the order of SaveSnapshot::visit with nothing before, between or after them;
//                bytes after the last value are ignored
//
// Values are numbered 1 to 191 in wire order below; the colony flags (106-115), milestone tiles
// (116-118) and lifetime counters (134-153) are arrays whose elements take one number each, and
// the queen's laying state (87) is a nested record that takes one. Ant columns are numbered as
// in the ant store; they do not all sit in column order on the wire.

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/enums.h"
#include "core/tiles.h"
#include "snapshot/compact_world.h"
#include "snapshot/world_rules_check.h"

namespace velmora::sim {

struct World;

inline constexpr std::array<uint8_t, 4> SNAPSHOT_MAGIC = {0x41, 0x46, 0x52, 0x4D};  // "AFRM"
inline constexpr size_t SNAPSHOT_HEADER_BYTES = 8;
inline constexpr uint32_t SNAPSHOT_VERSION = 42;
// Version 41 has the current body; the rebuilt world then needs the queen's lifespan repaired.
inline constexpr uint32_t SNAPSHOT_VERSION_41 = 41;

// (row, id) of an ant, as stored in the ant store's handle columns.
using WireAntHandle = std::pair<uint32_t, uint32_t>;
// (code, value) slots of an ant's ring of recent events, in slot order 0 to 3.
using WireRecentEvents = std::array<std::pair<uint8_t, uint32_t>, 4>;
// A sand tile waiting to collapse: x, y and the tick at which it falls.
using WireSandCollapse = std::tuple<uint16_t, uint16_t, uint64_t>;
// A placed upgrade: kind, x, y (the world keeps x, y, kind).
using WirePlacedUpgrade = std::tuple<uint8_t, uint16_t, uint16_t>;
// A pending tile command: kind, x, y, value (the world keeps value, x, y, kind).
using WirePendingTileCommand = std::tuple<uint8_t, uint16_t, uint16_t, uint32_t>;

// The queen's laying state in wire order (value 87), which differs from the world's field order.
struct SnapshotLayingState {
  uint16_t x = 0;  // the tile where new eggs are placed
  uint16_t y = 0;
  float reserve = 0.0f;
  float laying_drive = 0.0f;
  float queen_boldness = 0.0f;
  float blend_boldness = 0.0f;
  uint32_t blended_eggs_left = 0;
  uint32_t lineage = 0;
  uint8_t alternate_caste = 0;  // 0 or 1
  uint64_t egg_counter = 0;

  template <class V>
  void visit(V& v) {
    v(x);
    v(y);
    v(reserve);
    v(laying_drive);
    v(queen_boldness);
    v(blend_boldness);
    v(blended_eggs_left);
    v(lineage);
    v(alternate_caste, AsBool{});
    v(egg_counter);
  }
  friend bool operator==(const SnapshotLayingState&, const SnapshotLayingState&) = default;
};

// The snapshot body. Fields hold the world's own representation where the wire allows it (byte
// flags stay bytes, lineages stay signed); the few values whose saved form differs from the
// world's are noted where they are declared. Entity columns are sequences of one element per
// row, named <store>_<column> after the store's column list, from which from_world and
// into_world pair them. A store's column may be shorter than its leading column (the first one
// listed for the store), as saves from before a column existed are; reading refuses one that is
// longer.
struct SaveSnapshot {
  // Site header and habitat grids (1-13); every grid has one cell per grid tile when written.
  uint64_t world_seed = 0;
  Species species = Species::LasiusNiger;
  uint32_t colony_id = 0;
  uint64_t clock_tick = 0;  // the calendar's clock tick; nothing else of the calendar is saved
  uint64_t world_tick = 0;
  std::vector<TileMaterial> tiles;
  std::vector<float> moisture;
  std::vector<float> temperature;
  std::vector<float> oxygen;
  std::vector<float> carbon_dioxide;
  std::vector<float> soil_stress;
  std::vector<float> organic_load;
  std::vector<float> microbial_pressure;

  // Ant store (14-59); ant columns 45 to 47 are values 184-186 at the end of the body.
  std::vector<Vec2f> ant_position;           // column 0
  std::vector<Vec2f> ant_previous_position;  // column 1
  std::vector<uint64_t> ant_distance_walked;
  std::vector<float> ant_distance_remainder;
  std::vector<uint64_t> ant_food_delivered;
  std::vector<uint64_t> ant_soil_moved;
  std::vector<uint64_t> ant_brood_moved;
  std::vector<uint64_t> ant_corpses_removed;
  std::vector<uint64_t> ant_grooming_sessions;
  std::vector<uint64_t> ant_infections_caught;
  std::vector<uint64_t> ant_infections_survived;
  std::vector<uint64_t> ant_drinking_visits;  // column 11
  std::vector<uint32_t> ant_age;
  std::vector<uint8_t> ant_behaviour_state;  // BehaviourState, below 19
  std::vector<AntRole> ant_role;
  std::vector<uint8_t> ant_crop;
  std::vector<WireAntHandle> ant_handle;               // column 16
  std::vector<uint32_t> ant_id;                        // column 18, written before column 17
  std::vector<std::pair<int8_t, int8_t>> ant_heading;  // column 17: two's-complement bytes
  std::vector<std::optional<uint64_t>> ant_carrying_brood;
  std::vector<std::optional<TilePos>> ant_dig_target;
  std::vector<uint32_t> ant_dig_countdown;
  std::vector<uint32_t> ant_lifespan;
  std::vector<uint32_t> ant_starving_ticks;
  std::vector<std::optional<uint64_t>> ant_carrying_corpse;
  std::vector<std::optional<WireAntHandle>> ant_groom_target;
  std::vector<uint32_t> ant_groom_clock;  // column 26
  std::vector<float> ant_boldness;
  std::vector<int32_t> ant_lineage;  // written as the varint of its bits
  std::vector<uint32_t> ant_colony;
  std::vector<float> ant_energy;
  std::vector<float> ant_health;
  std::vector<float> ant_immune_reserve;
  std::vector<uint8_t> ant_infected;  // column 34, written before column 33
  std::vector<uint32_t> ant_infection_ticks;
  std::vector<float> ant_bioburden;
  std::vector<uint32_t> ant_rest_ticks;
  std::vector<std::optional<TilePos>> ant_food_memory;
  std::vector<uint32_t> ant_food_memory_ticks;
  std::vector<std::optional<TilePos>> ant_water_memory;
  std::vector<uint32_t> ant_water_memory_ticks;
  std::vector<float> ant_hydration;
  std::vector<uint32_t> ant_dehydrated_ticks;
  std::vector<WireRecentEvents> ant_recent_events;
  std::vector<uint8_t> ant_recent_events_next;  // column 44
  uint32_t ant_next_id = 0;

  // Pheromone grids, colony generator, food store (60-73).
  std::vector<float> trail_grid;  // each layer's grid only
  std::vector<float> alarm_grid;
  std::vector<float> nest_grid;
  u128 rng_state = 0;
  u128 rng_increment = 0;
  std::vector<uint32_t> food_id;
  uint32_t food_next_id = 0;
  std::vector<TilePos> food_tile;
  std::vector<ItemKind> food_kind;  // FoodSeed, FoodInsect or Honeydew
  std::vector<uint16_t> food_units;
  std::vector<std::optional<uint32_t>> food_claimant;
  TilePos nest_entrance;
  uint32_t granary = 0;      // the colony food store
  uint8_t brood_pacing = 0;  // 0 full brood development times, 1 quickened

  // Brood store (74-86).
  std::vector<uint32_t> brood_id;
  uint32_t brood_next_id = 0;
  std::vector<TilePos> brood_tile;
  std::vector<BroodStage> brood_stage;
  std::vector<uint32_t> brood_development;  // column 3
  std::vector<uint8_t> brood_fed;           // column 4
  std::vector<float> brood_condition;
  std::vector<uint32_t> brood_care_debt;
  std::vector<uint8_t> brood_alate;
  std::vector<uint8_t> brood_caste;    // column 8
  std::vector<float> brood_boldness;   // column 9
  std::vector<int32_t> brood_lineage;  // column 10, written as the varint of its bits
  std::vector<uint32_t> brood_colony;

  // Colony record, digging, corpses, predators (87-103).
  SnapshotLayingState queen_laying;
  WireAntHandle queen{};
  std::vector<uint8_t> dig_marks;  // 0 or 1 per grid tile
  uint32_t spoil_loads = 0;        // spoil loads dropped in the surface band, saturating
  std::vector<WireSandCollapse> sand_collapse_queue;
  std::vector<uint32_t> corpse_id;
  uint32_t corpse_next_id = 0;
  std::vector<TilePos> corpse_tile;
  std::vector<uint32_t> corpse_age;
  std::vector<uint8_t> corpse_deposited;  // the carried flags are rebuilt on load, not saved
  std::vector<std::optional<uint32_t>> corpse_origin;
  std::vector<TilePos> predator_tile;  // tiles before ids, unlike food and corpses
  std::vector<uint32_t> predator_id;
  uint32_t predator_next_id = 0;
  std::vector<uint32_t> predator_age;
  std::vector<uint32_t> predator_hp;
  std::vector<PredatorKind> predator_kind;

  // Colony scalars, alates, counters (104-159).
  std::optional<TilePos> midden_anchor;  // where corpses are taken
  uint32_t observation_points = 0;
  // The first switches milestone points on; the others record one-shot milestones and events.
  std::array<uint8_t, 10> colony_flags{};
  std::array<TilePos, 3> milestone_tiles{};
  uint32_t population_hundreds = 0;  // hundreds of ants already celebrated
  uint8_t was_winter = 0;            // winter at the last milestone check
  uint32_t owned_upgrades = 0;
  std::vector<WirePlacedUpgrade> placed_upgrades;
  std::vector<Vec2f> alate_position;  // positions before ids, unlike the colony record
  std::vector<uint32_t> alate_id;
  uint32_t alate_next_id = 0;
  std::vector<uint8_t> alate_caste;  // 0 queen, 1 male
  std::vector<float> alate_boldness;
  std::vector<int32_t> alate_lineage;        // written as the varint of its bits
  int32_t reproductive_accumulator = 0;      // thousandths towards a reproductive egg; zigzag
  uint32_t winters_survived = 0;             // saturating; selects the worker lifespan
  uint32_t colony_traits = 0;                // bit set fixed at founding
  std::optional<uint32_t> last_flight_year;  // calendar year of the last nuptial flight
  uint32_t flight_countdown = 0;             // ticks until a flight's alates leave
  std::array<uint64_t, 20> lifetime_counters{};
  uint32_t oldest_death_age = 0;      // greatest age an ant has reached
  uint32_t largest_population = 0;    // largest ant count seen
  uint16_t deepest_row = 0;           // deepest row an ant has reached
  uint64_t workers_eclosed = 0;       // lifetime count
  uint64_t deaths = 0;                // lifetime count
  uint64_t food_delivered_total = 0;  // lifetime food units brought home

  // Site weather, commands and late values (160-191).
  std::vector<uint8_t> flood_flags;  // 0 or 1 per grid tile
  std::vector<uint32_t> flood_counters;
  uint8_t raining = 0;
  uint32_t rain_ticks_left = 0;
  float wind = 0.0f;
  float rain_outlook = 0.0f;
  uint8_t event_active = 0;
  std::optional<uint8_t> event_kind;  // the world's 2 (none) is absent; any byte reads back
  uint32_t event_ticks_left = 0;
  std::optional<Weather> weather_override;  // absent for natural weather (the world's 255)
  std::vector<WirePendingTileCommand> pending_tile_commands;
  uint16_t map_width = 0;  // the playable size
  uint16_t map_height = 0;
  uint16_t surface_entrance_x = 0;         // climbing and entrance-flood column
  uint32_t granary_last_hour = 0;          // granary at the previous laying hour
  float worker_distance_remainder = 0.0f;  // walked fraction of a tile not yet counted
  float queen_distance_remainder = 0.0f;   // the same for the queen
  uint64_t last_predator_count = 0;        // predators at the previous post-step
  uint8_t laying_pause_logged = 0;         // the laying pause was announced
  uint8_t laying_resume_logged = 0;        // the laying resumption was announced
  uint8_t laying_paused = 0;
  uint8_t storm_seen = 0;                     // the milestone check saw the storm
  std::optional<uint8_t> extreme_event_seen;  // last reported 0 heat or 1 cold; none absent
  uint8_t flood_risk_reported = 0;            // the entrance flood risk was announced
  std::vector<uint64_t> ant_trail_deposits;   // ant columns 45 to 47
  std::vector<uint64_t> ant_alarm_deposits;
  std::vector<uint64_t> ant_predator_assists;
  std::optional<float> dig_demand;  // always written present
  // Real air temperatures in tenths of a degree Celsius (the world keeps degrees).
  std::optional<int16_t> real_air_temp_tenths;
  std::optional<int16_t> real_air_mean_tenths;
  std::optional<bool> winter_override;  // the cold flag; the world's 2 (derive) is absent
  uint16_t real_sample_count = 0;       // hours in the running mean, at most 168

  // A copy of every saved value of the world, in the record's forms; the world is not changed.
  static SaveSnapshot from_world(const World& world);
  // The world the record describes: the default world of the saved seed, founded with the saved
  // colony id and traits, with every saved value installed over it and the unsaved working state
  // rebuilt. Checks nothing: the record comes from from_world or has passed the loader's checks,
  // so each ant column is at most as long as the positions and the previous positions match
  // them. Thirteen ant columns that older saves lack are padded with zeros to the ant count.
  World into_world() &&;

  template <class V>
  void visit(V& v) {
    // A store's columns hold no more rows than its leading column; reading, that one is already
    // decoded when the later ones are reached.
    // 1-13
    v(world_seed);
    v(species, IndexBelow{1});
    v(colony_id);
    v(clock_tick);
    v(world_tick);
    v(tiles, IndexBelow{10});
    v(moisture);
    v(temperature);
    v(oxygen);
    v(carbon_dioxide);
    v(soil_stress);
    v(organic_load);
    v(microbial_pressure);
    // 14-59
    v(ant_position, CountAtMost{max_colony_ants()});
    const size_t ants = ant_position.size();
    v(ant_previous_position, StoreColumn{ants});
    v(ant_distance_walked, StoreColumn{ants});
    v(ant_distance_remainder, StoreColumn{ants});
    v(ant_food_delivered, StoreColumn{ants});
    v(ant_soil_moved, StoreColumn{ants});
    v(ant_brood_moved, StoreColumn{ants});
    v(ant_corpses_removed, StoreColumn{ants});
    v(ant_grooming_sessions, StoreColumn{ants});
    v(ant_infections_caught, StoreColumn{ants});
    v(ant_infections_survived, StoreColumn{ants});
    v(ant_drinking_visits, StoreColumn{ants});
    v(ant_age, StoreColumn{ants});
    v(ant_behaviour_state, StoreColumn{ants, IndexBelow{19}});
    v(ant_role, StoreColumn{ants, IndexBelow{4}});
    v(ant_crop, StoreColumn{ants});
    v(ant_handle, StoreColumn{ants});
    v(ant_id, StoreColumn{ants});
    v(ant_heading, StoreColumn{ants});
    v(ant_carrying_brood, StoreColumn{ants});
    v(ant_dig_target, StoreColumn{ants});
    v(ant_dig_countdown, StoreColumn{ants});
    v(ant_lifespan, StoreColumn{ants});
    v(ant_starving_ticks, StoreColumn{ants});
    v(ant_carrying_corpse, StoreColumn{ants});
    v(ant_groom_target, StoreColumn{ants});
    v(ant_groom_clock, StoreColumn{ants});
    v(ant_boldness, StoreColumn{ants});
    v(ant_lineage, StoreColumn{ants, AsBits{}});
    v(ant_colony, StoreColumn{ants});
    v(ant_energy, StoreColumn{ants});
    v(ant_health, StoreColumn{ants});
    v(ant_immune_reserve, StoreColumn{ants});
    v(ant_infected, StoreColumn{ants, AsBool{}});
    v(ant_infection_ticks, StoreColumn{ants});
    v(ant_bioburden, StoreColumn{ants});
    v(ant_rest_ticks, StoreColumn{ants});
    v(ant_food_memory, StoreColumn{ants});
    v(ant_food_memory_ticks, StoreColumn{ants});
    v(ant_water_memory, StoreColumn{ants});
    v(ant_water_memory_ticks, StoreColumn{ants});
    v(ant_hydration, StoreColumn{ants});
    v(ant_dehydrated_ticks, StoreColumn{ants});
    v(ant_recent_events, StoreColumn{ants});
    v(ant_recent_events_next, StoreColumn{ants});
    v(ant_next_id);
    // 60-73
    v(trail_grid);
    v(alarm_grid);
    v(nest_grid);
    v(rng_state);
    v(rng_increment);
    v(food_id, WeighedRows{ITEM_LOAD_BYTES, OwnIds{}});
    const size_t food = food_id.size();
    v(food_next_id);
    v(food_tile, StoreColumn{food});
    v(food_kind, StoreColumn{food, IndexBelow{3}});
    v(food_units, StoreColumn{food});
    v(food_claimant, StoreColumn{food});
    v(nest_entrance);
    v(granary);
    v(brood_pacing, IndexBelow{2});
    // 74-86
    v(brood_id, CountAtMost{max_colony_brood()});
    const size_t brood = brood_id.size();
    v(brood_next_id);
    v(brood_tile, StoreColumn{brood});
    v(brood_stage, StoreColumn{brood, IndexBelow{3}});
    v(brood_development, StoreColumn{brood});
    v(brood_fed, StoreColumn{brood, AsBool{}});
    v(brood_condition, StoreColumn{brood});
    v(brood_care_debt, StoreColumn{brood});
    v(brood_alate, StoreColumn{brood, AsBool{}});
    v(brood_caste, StoreColumn{brood, AsBool{}});
    v(brood_boldness, StoreColumn{brood});
    v(brood_lineage, StoreColumn{brood, AsBits{}});
    v(brood_colony, StoreColumn{brood});
    // 87-103
    v(queen_laying);
    v(queen);
    v(dig_marks, AsBool{});
    v(spoil_loads);
    // A queued fall names a dug tile, and a tile is queued at most once, so no queue is longer
    // than the grid; a longer one can only be crafted, and would cost memory for nothing.
    v(sand_collapse_queue, StoreColumn{GRID_CELLS});
    v(corpse_id, WeighedRows{ITEM_LOAD_BYTES, OwnIds{}});
    const size_t corpses = corpse_id.size();
    v(corpse_next_id);
    v(corpse_tile, StoreColumn{corpses});
    v(corpse_age, StoreColumn{corpses});
    v(corpse_deposited, StoreColumn{corpses, AsBool{}});
    v(corpse_origin, StoreColumn{corpses});
    v(predator_tile, CountAtMost{MAX_SAVED_PREDATORS});
    const size_t predators = predator_tile.size();
    v(predator_id, StoreColumn{predators});
    v(predator_next_id);
    v(predator_age, StoreColumn{predators});
    v(predator_hp, StoreColumn{predators});
    v(predator_kind, StoreColumn{predators, IndexBelow{3}});
    // 104-159
    v(midden_anchor);
    v(observation_points);
    v(colony_flags, AsBool{});
    v(milestone_tiles);
    v(population_hundreds);
    v(was_winter, AsBool{});
    v(owned_upgrades);
    v(placed_upgrades, WeighedRows{ITEM_LOAD_BYTES});
    v(alate_position, WeighedRows{ITEM_LOAD_BYTES});
    const size_t alates = alate_position.size();
    v(alate_id, StoreColumn{alates, OwnIds{}});
    v(alate_next_id);
    v(alate_caste, StoreColumn{alates, IndexBelow{2}});
    v(alate_boldness, StoreColumn{alates});
    v(alate_lineage, StoreColumn{alates, AsBits{}});
    v(reproductive_accumulator);
    v(winters_survived);
    v(colony_traits);
    v(last_flight_year);
    v(flight_countdown);
    v(lifetime_counters);
    v(oldest_death_age);
    v(largest_population);
    v(deepest_row);
    v(workers_eclosed);
    v(deaths);
    v(food_delivered_total);
    // 160-191
    v(flood_flags, AsBool{});
    v(flood_counters);
    v(raining, AsBool{});
    v(rain_ticks_left);
    v(wind);
    v(rain_outlook);
    v(event_active, AsBool{});
    v(event_kind);
    v(event_ticks_left);
    v(weather_override, IndexBelow{6});
    v(pending_tile_commands, WeighedRows{ITEM_LOAD_BYTES});
    v(map_width);
    v(map_height);
    v(surface_entrance_x);
    v(granary_last_hour);
    v(worker_distance_remainder);
    v(queen_distance_remainder);
    v(last_predator_count);
    v(laying_pause_logged, AsBool{});
    v(laying_resume_logged, AsBool{});
    v(laying_paused, AsBool{});
    v(storm_seen, AsBool{});
    v(extreme_event_seen);
    v(flood_risk_reported, AsBool{});
    v(ant_trail_deposits, StoreColumn{ants});
    v(ant_alarm_deposits, StoreColumn{ants});
    v(ant_predator_assists, StoreColumn{ants});
    v(dig_demand);
    v(real_air_temp_tenths);
    v(real_air_mean_tenths);
    v(winter_override);
    v(real_sample_count);
  }
  friend bool operator==(const SaveSnapshot&, const SaveSnapshot&) = default;
};

// The index bounds above are part of the format; an enumeration that grows must not widen them
// unnoticed.
static_assert(enum_count<Species> == 1 && enum_count<TileMaterial> == 10 &&
              enum_count<AntRole> == 4 && enum_count<BroodStage> == 3 &&
              enum_count<PredatorKind> == 3 && enum_count<Weather> == 6);

// The header and body of a snapshot at the current version, in one forward pass.
std::vector<uint8_t> encode_snapshot_bytes(const SaveSnapshot& snapshot);

}  // namespace velmora::sim
