#pragma once
// The published picture of the world after a tick: what every reader of world state (terminal
// views, tools, charts, the causal change observers) works on instead of the live world. A frame
// is never changed once built. Its lists and layers are shared immutable arrays, so keeping an
// old frame alive is cheap and a layer that did not change is the very same array in two frames.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/enums.h"
#include "record_enums.h"
#include "world_command.h"

namespace velmora::records {

// A shared immutable array; a frame holds one reference, later frames may hold the same array.
template <typename T>
using SharedArray = std::shared_ptr<const std::vector<T>>;

// One value per tile of the habitat rectangle, row by row (index y * width + x).
using FieldWindow = SharedArray<float>;
using ByteWindow = SharedArray<uint8_t>;

// Item ids carry their family in the top four bits and the family's own number below.
inline constexpr uint32_t ITEM_ID_FOOD = 0x10000000;
inline constexpr uint32_t ITEM_ID_CORPSE = 0x20000000;
inline constexpr uint32_t ITEM_ID_PLACED_UPGRADE = 0x30000000;
inline constexpr uint32_t ITEM_ID_ALATE = 0x40000000;

// What an ant is shown as.
enum class AntClass : uint8_t {
  Queen = 0,
  Nurse = 1,
  Excavator = 2,
  Forager = 3,
  Soldier = 4,
  VentilationWorker = 5,
  SanitationWorker = 6,
  CareWorker = 7,
};

enum class SkyPhase : uint8_t { SunRising = 0, SunHigh = 1, SunSetting = 2, Night = 3 };

// The user-visible id of an ant, written generation:index: its store row and its ant id.
struct AntId {
  uint32_t index = 0;
  uint32_t generation = 0;
  friend bool operator==(const AntId&, const AntId&) = default;
};

// One entry of an ant's recent-event ring.
struct RecentEvent {
  uint8_t kind = 0;
  uint32_t value = 0;
  friend bool operator==(const RecentEvent&, const RecentEvent&) = default;
};

struct AntView {
  std::array<RecentEvent, 4> recent_events{};  // newest first
  std::shared_ptr<const std::string> species;
  AntId id;
  std::array<float, 2> previous_position_px{};  // eighths of a tile, at the start of the tick
  std::array<float, 2> position_px{};           // eighths of a tile
  uint64_t distance_walked = 0;
  uint64_t food_delivered = 0;
  uint64_t soil_moved = 0;
  uint64_t brood_moved = 0;
  uint64_t corpses_removed = 0;
  uint64_t grooming_sessions = 0;
  uint64_t infections_caught = 0;
  uint64_t infections_survived = 0;
  uint64_t drinking_visits = 0;
  uint64_t trail_deposits = 0;
  uint64_t alarm_deposits = 0;
  uint64_t predator_assists = 0;
  float energy = 0.0f;
  float health = 0.0f;
  float immune_reserve = 0.0f;
  uint32_t infection_ticks = 0;
  float bioburden = 0.0f;
  float hydration = 0.0f;
  uint32_t starving_ticks = 0;
  uint32_t dehydrated_ticks = 0;
  uint32_t rest_ticks_left = 0;
  float boldness = 0.0f;
  uint32_t lineage_id = 0;
  uint32_t colony_id = 0;
  uint32_t age_ticks = 0;
  uint32_t lifespan_ticks = 0;
  uint32_t food_hint_ticks = 0;   // age of the food memory
  uint32_t water_hint_ticks = 0;  // age of the water memory
  std::optional<TilePosition> food_hint;
  std::optional<TilePosition> water_hint;
  std::optional<TilePosition> dig_target;
  uint8_t crop = 0;
  sim::Activity activity = sim::Activity::Idle;
  AntClass ant_class = AntClass::Nurse;
  sim::AntRole role = sim::AntRole::Nurse;
  bool is_queen = false;
  bool infected = false;
  bool carrying_brood = false;
  bool carrying_corpse = false;
};

struct BroodRow {
  uint32_t id = 0;
  TilePosition tile;
  uint32_t colony_id = 0;
  float condition = 0.0f;
  uint32_t care_debt_ticks = 0;
  sim::BroodStage stage = sim::BroodStage::Egg;
  bool alate = false;  // reproductive brood
  bool fed = false;    // fed in its current development interval
};

struct PredatorRow {
  uint32_t id = 0;
  TilePosition tile;
  uint32_t hp = 0;
  uint32_t age_ticks = 0;
  sim::PredatorKind kind = sim::PredatorKind::GroundBeetle;
};

struct ItemRow {
  std::optional<uint32_t> lineage;
  std::optional<float> boldness;
  std::optional<uint32_t> claimant_colony;
  std::optional<uint32_t> origin_colony;
  std::optional<uint16_t> units;
  uint32_t id = 0;  // family tag (ITEM_ID_*) | the family's own number; unique within a frame
  TilePosition tile;
  float decay = 0.0f;  // 0..1
  sim::ItemKind kind = sim::ItemKind::FoodSeed;
};

// A world event or a command notice as the frame shows it.
inline constexpr uint8_t NO_SUBJECT_KIND = 255;
inline constexpr uint8_t NO_PREDATOR_KIND = 255;
inline constexpr uint8_t NO_ANT_ROLE = 255;

struct EventView {
  std::optional<uint32_t> colony_id;
  std::optional<uint32_t> predator_id;
  uint64_t subject_id = 0;
  uint8_t subject_kind = NO_SUBJECT_KIND;  // a SubjectKind byte
  uint64_t id = 0;                         // the event's sequence; bit 63 set for a notice
  uint64_t tick = 0;
  std::optional<TilePosition> tile;
  uint16_t code = 0;  // the WorldEventKind, or the notice's CommandOutcome
  uint8_t predator_kind = NO_PREDATOR_KIND;
  uint8_t ant_role = NO_ANT_ROLE;
  uint8_t cause = 0;  // a DeathCause byte
  EventCategory category = EventCategory::ColonyMilestone;
};

struct ColonyBrief {
  std::string species;
  uint32_t colony_id = 0;
  uint32_t ant_count = 0;
};

// A dormant colony's whole pheromone grids, not windowed.
struct DormantPheromones {
  SharedArray<float> trail;
  SharedArray<float> alarm;
  uint32_t colony_id = 0;
};

struct FrameSnapshot {
  // Layers over the habitat rectangle.
  FieldWindow moisture;
  FieldWindow temperature;
  FieldWindow oxygen;
  FieldWindow carbon_dioxide;
  FieldWindow soil_stress;
  FieldWindow organic_load;
  FieldWindow microbial_pressure;
  FieldWindow pheromone_trail;
  FieldWindow pheromone_alarm;
  FieldWindow pheromone_nest;
  FieldWindow activity;
  FieldWindow topology_depth;
  ByteWindow flooded;
  ByteWindow tiles;

  // Entities: the active colony's first, then the dormant colonies' in the session's order.
  SharedArray<AntView> ants;
  SharedArray<PredatorRow> predators;
  SharedArray<BroodRow> brood;
  SharedArray<ItemRow> items;  // food, corpses, placed upgrades, then the active colony's alates
  SharedArray<EventView> events;
  SharedArray<ColonyBrief> colony_roster;
  SharedArray<DormantPheromones> dormant_pheromones;
  SharedArray<TileRect> recent_tile_edits;

  // World description.
  std::shared_ptr<const std::string> species;
  uint32_t colony_id = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t species_profile_version = 5;
  uint8_t tile_size_px = 8;
  uint8_t max_ants_per_tile = 4;
  sim::Landscape landscape = sim::Landscape::Meadow;
  uint64_t tick = 0;
  uint64_t generation = 0;

  // Calendar and sky.
  uint64_t clock_tick = 0;
  uint8_t hour_of_day = 0;
  uint16_t day_of_year = 0;
  uint16_t year = 0;
  sim::Season season = sim::Season::Spring;
  SkyPhase sky_phase = SkyPhase::Night;
  float moon_phase = 0.0f;
  sim::Weather weather = sim::Weather::Clear;
  float wind = 0.0f;
  float rain_outlook = 1.0f;
  bool raining = false;            // a rain spell is under way
  bool temperature_event = false;  // a heatwave or a cold snap is under way
  float surface_temperature = 0.0f;

  // The active colony. TODO: the copy of the colony's remaining lifetime counters, which the
  // frame builder adds in the colony record's own order.
  uint32_t population = 0;
  uint32_t granary = 0;
  uint64_t eggs_laid = 0;
  uint64_t workers_eclosed = 0;
  uint64_t deaths = 0;
  uint64_t food_gathered = 0;
  uint32_t observation_points = 0;
  uint32_t upgrades_owned = 0;
  uint32_t winters_survived = 0;
  uint16_t placed_upgrades = 0;
  bool queen_alive = false;
  float queen_reproductive_condition = 0.0f;
  uint32_t colony_maturity = 200;
  float nest_moisture = 0.0f;
  uint32_t nest_water_tiles = 0;
};

// An empty list or layer, for readers that want to walk a frame field that was never filled.
template <typename T>
const std::vector<T>& elements_of(const SharedArray<T>& array) {
  static const std::vector<T> empty;
  return array ? *array : empty;
}

}  // namespace velmora::records
