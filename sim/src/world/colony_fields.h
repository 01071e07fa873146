#pragma once
// Everything that belongs to one colony: its pheromones, its populations, its digging and
// navigation state, its per-tick lists and event log, its queen, its lifetime totals, scalars and
// flags. A dormant colony of a shared site is exactly this record; the active colony is this
// record together with the site, as a World. Converting between the two moves every list and
// copies no grid.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "capped_list.h"
#include "core/rng.h"
#include "core/tiles.h"
#include "ground/nav.h"
#include "ground/sand_collapse.h"
#include "site/weather.h"
#include "stores/alate_store.h"
#include "stores/ant_store.h"
#include "stores/brood_store.h"
#include "stores/world_events.h"
#include "world/pheromone_layer.h"

namespace velmora::sim {

// Bounds of the colony's lists.
inline constexpr size_t CHANGED_TILES_KEPT = 512;
inline constexpr size_t ECLOSION_SITES_MAX = 256;

// Tiles changed lately, in the order of change. The tick and the ant update keep the newest
// CHANGED_TILES_KEPT; the tile brush appends without trimming, and the next trimming append drops
// all but the newest CHANGED_TILES_KEPT.
using ChangedTiles = CappedList<TilePos, CHANGED_TILES_KEPT>;

// The granary a colony founds with; trait bit value 8 starts it fuller.
inline constexpr uint32_t FOUNDING_GRANARY = 2'500;
inline constexpr uint32_t FOUNDING_GRANARY_WITH_STORES = 2'600;
inline constexpr uint32_t TRAIT_FULLER_GRANARY = 8;

enum class PlacedUpgradeKind : uint8_t { Feeder = 1, Heater = 2, Humidifier = 3 };

struct PlacedUpgrade {
  uint16_t x = 0;
  uint16_t y = 0;
  PlacedUpgradeKind kind{};
  friend constexpr bool operator==(const PlacedUpgrade&, const PlacedUpgrade&) = default;
};

// The queen's laying state. The laying site is where eggs are placed and whose temperature
// counts; it starts at the nest entrance and does not follow the queen ant.
struct QueenLayingState {
  uint64_t egg_counter = 0;  // every egg takes the next number, which also seeds its boldness
  uint16_t x = 0;
  uint16_t y = 0;
  float reserve = 0.0f;       // the queen's food reserve, 0..1
  float laying_drive = 0.0f;  // min(2 x reserve, 1), or 0; recomputed every laying hour
  float queen_boldness = 0.0f;
  float blend_boldness = 0.0f;  // eggs get the mean of both while blended_eggs_left > 0
  uint32_t blended_eggs_left = 0;
  uint32_t lineage = 0;         // passed to every egg
  uint8_t alternate_caste = 0;  // 0 or 1, toggled by every reproductive egg
  friend constexpr bool operator==(const QueenLayingState&, const QueenLayingState&) = default;
};

// Other values are ignored when the queue drains.
enum class TileCommandKind : uint8_t { PlaceFood = 1, SetDigMark = 2, ClearDigMark = 3 };

// A tile command waiting for the next tick.
struct PendingTileCommand {
  uint32_t value = 0;  // placing food: 1 an insect, anything else a seed
  uint16_t x = 0;
  uint16_t y = 0;
  TileCommandKind kind{};
  friend constexpr bool operator==(const PendingTileCommand&, const PendingTileCommand&) = default;
};

// A food tip passed from one ant to another in the current tick.
struct FoodMemoryTransfer {
  AntHandle giver;
  AntHandle receiver;
  TilePos tile;
  uint32_t freshness = 0;  // the giver's food_memory_ticks, now also the receiver's
  friend constexpr bool operator==(const FoodMemoryTransfer&, const FoodMemoryTransfer&) = default;
};

struct Colony {
  // Pheromones.
  PheromoneLayer trail;
  PheromoneLayer alarm;
  PheromoneLayer nest;
  // On a shared site, the sum of the other colonies' trail grids, rebuilt before this colony's
  // tick; saved with a dormant colony's record, not with the active World.
  std::optional<PheromoneCells> foreign_trail;

  // Populations.
  AlateStore alates;
  ColonyRng rng;
  AntStore ants;
  BroodStore brood;
  uint8_t brood_pacing = 0;  // 0 real brood pacing, otherwise quickened

  // Digging and navigation.
  std::vector<uint8_t> dig_marks;  // per cell, 1 where the player marked a tile to be dug
  std::vector<SandCollapse> sand_collapse_queue;
  DistanceGrid home_grid;     // steps to the nest entrance; not saved
  DistanceGrid surface_grid;  // steps to the exposed surface; not saved

  // Per-tick lists.
  std::vector<float> previous_positions;  // two per ant, at the start of the tick
  std::vector<float> current_positions;   // two per ant, at the end of the tick
  ChangedTiles changed_tiles;             // in the order of change
  std::vector<TilePos> eclosion_sites;    // at most ECLOSION_SITES_MAX
  std::vector<FoodMemoryTransfer> food_memory_transfers;
  std::vector<PendingTileCommand> pending_tile_commands;
  EventLog events;
  std::vector<PlacedUpgrade> placed_upgrades;

  // Nuptial flight and queen.
  uint32_t flown_this_year = 0;
  uint32_t last_flight_year = 0;  // read only when flown_this_year is set
  QueenLayingState queen_laying;
  AntHandle queen;  // may be stale once she is dead: test with AntStore::is_live

  // Lifetime totals, saturating.
  uint64_t eggs_laid_total = 0;
  uint64_t soil_moved_total = 0;
  uint64_t most_open_regions = 0;
  uint64_t eggs_hatched = 0;
  uint64_t larvae_pupated = 0;
  uint64_t worker_distance = 0;
  uint64_t queen_distance = 0;
  uint64_t largest_midden = 0;
  uint64_t grooming_sessions_total = 0;
  uint64_t infections_caught_total = 0;
  uint64_t infections_survived_total = 0;
  uint64_t alates_reared = 0;
  uint64_t nuptial_flights = 0;
  uint64_t predators_seen = 0;
  uint64_t ants_killed_by_predators = 0;
  uint64_t trail_deposits_total = 0;
  uint64_t predator_attacks = 0;
  uint64_t predators_killed = 0;
  uint64_t drinking_visits_total = 0;
  uint64_t food_spoiled_total = 0;
  uint64_t last_predator_count = 0;
  uint64_t workers_eclosed = 0;
  uint64_t deaths = 0;
  uint64_t food_delivered_total = 0;

  // Colony scalars.
  uint32_t colony_id = 0;
  TilePos nest_entrance;
  uint32_t granary = 0;  // food units stored
  uint32_t dig_mark_count = 0;
  uint32_t spoil_loads = 0;  // saturating
  float dig_demand = 0.0f;   // 0..1
  uint32_t granary_last_hour = 0;
  uint32_t observation_points = 0;  // saturating
  TilePos first_worker_tile;
  TilePos first_trail_tile;
  TilePos first_midden_tile;
  uint32_t population_hundreds = 0;
  uint32_t owned_upgrades = 0;  // bit k - 1 for upgrade kind k
  int32_t reproductive_accumulator = 0;
  uint32_t winters_survived = 0;  // saturating
  uint32_t colony_traits = 0;
  uint32_t flight_countdown = 0;
  uint32_t oldest_death_age = 0;
  uint32_t largest_population = 0;
  float worker_distance_remainder = 0.0f;
  float queen_distance_remainder = 0.0f;
  std::optional<TilePos> midden_anchor;
  std::optional<TilePos> last_dig;
  uint16_t surface_entrance_x = 0;
  uint16_t deepest_row = 0;
  uint16_t map_width = 0;
  uint16_t map_height = 0;

  // Flags.
  uint8_t earns_points = 0;
  uint8_t first_egg_reached = 0;
  uint8_t first_worker_reached = 0;
  uint8_t first_trail_reached = 0;
  uint8_t first_chamber_reached = 0;
  uint8_t first_midden_reached = 0;
  uint8_t first_dig_reached = 0;
  uint8_t first_predator_reached = 0;
  uint8_t structural_collapse_reported = 0;
  uint8_t winter_survived_reached = 0;
  uint8_t laying_pause_logged = 0;
  uint8_t laying_resume_logged = 0;
  uint8_t laying_paused = 0;
  uint8_t was_winter = 0;
  uint8_t storm_seen = 0;
  uint8_t flood_risk_reported = 0;
  ExtremeEvent extreme_event_seen = ExtremeEvent::None;  // the last event reported
};

// Appends a changed tile for the tick or the ant update, keeping only the newest
// CHANGED_TILES_KEPT.
inline void append_changed_tile(ChangedTiles& changed_tiles, TilePos t) {
  changed_tiles.push_capped(t);
}

// Records where an adult emerged while the list has room; later sites are not kept.
inline void add_eclosion_site(std::vector<TilePos>& eclosion_sites, TilePos t) {
  if (eclosion_sites.size() < ECLOSION_SITES_MAX) eclosion_sites.push_back(t);
}

}  // namespace velmora::sim
