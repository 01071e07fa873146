#pragma once
// The immutable picture of the world that the runner publishes after every call: field layers of
// the habitat, the entities as rows, and the world, calendar and colony figures. Readers (charts,
// change observers, terminal views, tools) hold whole frames and never touch the live World.
// Every list and layer is a shared immutable array, so a frame is cheap to keep and a layer that
// did not change between two frames is the very same array in both.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/enums.h"
#include "core/tiles.h"
#include "record_enums.h"
#include "subject_ref.h"
#include "world_command.h"

namespace velmora::records {

// A shared immutable array. A frame's lists are never null once built; readers that may see a
// default-made frame go through `rows()`.
template <class T>
using SharedList = std::shared_ptr<const std::vector<T>>;

template <class T>
std::span<const T> rows(const SharedList<T>& list) {
  return list ? std::span<const T>(*list) : std::span<const T>{};
}

// One value per tile of the habitat rectangle (the top-left width x height part of the grid),
// row by row: index y * width + x.
template <class T>
using FieldWindow = SharedList<T>;

// An item's frame id: the family in the top four bits, the family's own number (or, for a placed
// upgrade, its list position) in the low 28. Item targets of world commands and event subjects
// that name an item use the same number.
using ItemFrameId = uint32_t;
enum class ItemFamily : uint8_t { Food = 1, Corpse = 2, PlacedUpgrade = 3, Alate = 4 };
inline constexpr uint32_t ITEM_NUMBER_MASK = 0x0FFF'FFFF;

constexpr ItemFrameId item_frame_id(ItemFamily family, uint32_t number) {
  return (static_cast<uint32_t>(family) << 28) | (number & ITEM_NUMBER_MASK);
}
constexpr uint8_t item_family_tag(ItemFrameId id) { return static_cast<uint8_t>(id >> 28); }
constexpr uint32_t item_number(ItemFrameId id) { return id & ITEM_NUMBER_MASK; }

// The species every frame names; the frames of one builder share one label.
inline constexpr std::string_view FRAME_SPECIES = sim::fmt_name(sim::Species::LasiusNiger);
inline constexpr uint16_t SPECIES_PROFILE_VERSION = 5;
inline constexpr uint8_t TILE_SIZE_PX = 8;
inline constexpr uint8_t MAX_ANTS_PER_TILE = 4;
// The event list and the tile-edit list keep at most this many, newest last.
inline constexpr size_t FRAME_EVENTS_KEPT = 64;
inline constexpr size_t FRAME_TILE_EDITS_KEPT = 64;

// `predator_kind`, `ant_role` and an event subject's kind when there is none.
inline constexpr uint8_t FRAME_NONE_BYTE = 255;

// An ant's user-visible id, written generation:index.
struct AntViewId {
  uint32_t index = 0;
  uint32_t generation = 0;
  friend bool operator==(const AntViewId&, const AntViewId&) = default;
};

struct RecentEventView {
  uint8_t kind = 0;
  uint32_t value = 0;
  friend bool operator==(const RecentEventView&, const RecentEventView&) = default;
};

// The fields up to `infected` are the ones read on every frame (by the change observers and the
// chart samples); they come first, together, so that those reads touch few cache lines of a
// view. A frame built only for its changes (a multi-tick call's frames before its last) carries
// exact values in these fields alone.
struct AntView {
  AntViewId id;
  sim::Vec2f position_px;  // eighths of a tile
  uint32_t colony_id = 0;
  float energy = 0.0f;
  float health = 0.0f;
  float bioburden = 0.0f;
  float immune_reserve = 0.0f;
  float hydration = 0.0f;
  float boldness = 0.0f;
  uint32_t infection_ticks = 0;
  uint32_t starving_ticks = 0;
  uint32_t dehydrated_ticks = 0;
  uint32_t age_ticks = 0;
  uint32_t food_hint_ticks = 0;
  uint32_t water_hint_ticks = 0;
  std::optional<sim::TilePos> food_hint;
  std::optional<sim::TilePos> water_hint;
  std::optional<sim::TilePos> dig_target;
  uint8_t crop = 0;
  sim::Activity activity = sim::Activity::Idle;
  sim::AntRole role = sim::AntRole::Nurse;
  bool infected = false;

  std::array<RecentEventView, 4> recent_events{};  // newest first
  std::shared_ptr<const std::string> species;      // the label of the ant's colony
  sim::Vec2f previous_position_px;                 // at the start of the last tick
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
  uint32_t rest_ticks_left = 0;
  uint32_t lineage_id = 0;
  uint32_t lifespan_ticks = 0;
  AntClass ant_class = AntClass::Nurse;  // `class` is a keyword
  bool is_queen = false;
  bool carrying_brood = false;
  bool carrying_corpse = false;
  // The label compares as a pointer: views of the same builder share theirs.
  friend bool operator==(const AntView&, const AntView&) = default;
};

struct BroodRow {
  uint32_t id = 0;
  sim::TilePos tile;
  uint32_t colony_id = 0;
  float condition = 0.0f;
  uint32_t care_debt_ticks = 0;
  sim::BroodStage stage = sim::BroodStage::Egg;
  bool alate = false;  // reproductive brood
  bool fed = false;    // fed in its current development interval
  friend bool operator==(const BroodRow&, const BroodRow&) = default;
};

struct PredatorRow {
  uint32_t id = 0;
  sim::TilePos tile;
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
  ItemFrameId id = 0;
  sim::TilePos tile;
  float decay = 0.0f;  // 0..1
  sim::ItemKind kind = sim::ItemKind::FoodSeed;
  friend bool operator==(const ItemRow&, const ItemRow&) = default;
};

struct EventView {
  std::optional<uint32_t> colony_id;
  std::optional<uint32_t> predator_id;
  std::optional<SubjectRef> subject;  // an ant or a food item, or none
  uint64_t id = 0;                    // the event's sequence; a notice's has bit 63 set
  uint64_t tick = 0;
  std::optional<sim::TilePos> tile;
  uint16_t code = 0;  // the world event kind, or a notice's outcome code
  uint8_t predator_kind = FRAME_NONE_BYTE;
  uint8_t ant_role = FRAME_NONE_BYTE;
  sim::DeathCause cause = sim::DeathCause::None;
  EventCategory category = EventCategory::ColonyMilestone;
  friend bool operator==(const EventView&, const EventView&) = default;
};

inline constexpr uint64_t NOTICE_ID_BIT = uint64_t{1} << 63;

struct ColonyBrief {
  std::string species;
  uint32_t colony_id = 0;
  uint32_t ant_count = 0;  // saturating
};

// A dormant colony's two pheromone grids, whole (not cut to the habitat).
struct DormantPheromones {
  FieldWindow<float> trail;
  FieldWindow<float> alarm;
  uint32_t colony_id = 0;
};

// The World's remaining lifetime counters, in the World's order.
struct ColonyCounters {
  uint64_t soil_moved = 0;
  uint64_t most_open_regions = 0;
  uint64_t eggs_hatched = 0;
  uint64_t larvae_pupated = 0;
  uint64_t worker_distance = 0;  // whole tiles walked by workers
  uint64_t queen_distance = 0;   // whole tiles walked by the queen
  uint64_t largest_midden = 0;
  uint64_t grooming_sessions = 0;
  uint64_t infections_caught = 0;
  uint64_t infections_survived = 0;
  uint64_t alates_reared = 0;
  uint64_t nuptial_flights = 0;
  uint64_t predators_seen = 0;
  uint64_t ants_killed_by_predators = 0;
  uint64_t trail_deposits = 0;
  uint64_t predator_attacks = 0;
  uint64_t predators_killed = 0;
  uint64_t drinking_visits = 0;
  uint64_t food_spoiled = 0;
  friend bool operator==(const ColonyCounters&, const ColonyCounters&) = default;
};

struct FrameSnapshot {
  // Layers. The first thirteen form one group in this order (moisture is 0, flooded 12); tiles
  // stands apart.
  FieldWindow<float> moisture;
  FieldWindow<float> temperature;
  FieldWindow<float> oxygen;
  FieldWindow<float> carbon_dioxide;
  FieldWindow<float> soil_stress;
  FieldWindow<float> organic_load;
  FieldWindow<float> microbial_pressure;
  FieldWindow<float> pheromone_trail;
  FieldWindow<float> pheromone_alarm;
  FieldWindow<float> pheromone_nest;
  FieldWindow<float> activity;
  FieldWindow<float> topology_depth;
  FieldWindow<uint8_t> flooded;
  FieldWindow<sim::TileMaterial> tiles;

  // Entities.
  SharedList<AntView> ants;  // active colony in row order, then each dormant colony
  SharedList<PredatorRow> predators;
  SharedList<BroodRow> brood;
  SharedList<ItemRow> items;  // food, corpses, placed upgrades, the active colony's alates
  SharedList<EventView> events;
  SharedList<ColonyBrief> colony_roster;             // dormant colonies by ascending id
  SharedList<DormantPheromones> dormant_pheromones;  // dormant colonies by ascending id
  SharedList<TileRect> recent_tile_edits;            // oldest first

  // World description.
  std::shared_ptr<const std::string> species;
  uint32_t colony_id = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t species_profile_version = SPECIES_PROFILE_VERSION;
  uint8_t tile_size_px = TILE_SIZE_PX;
  uint8_t max_ants_per_tile = MAX_ANTS_PER_TILE;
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
  float moon_phase = 0.0f;  // 0 <= phase < 1
  sim::Weather weather = sim::Weather::Clear;
  float wind = 0.0f;
  float rain_outlook = 1.0f;
  bool raining = false;
  bool temperature_event = false;  // a heatwave or cold snap is under way
  float surface_temperature = 0.0f;

  // The active colony.
  uint32_t population = 0;
  uint32_t granary = 0;
  uint64_t eggs_laid = 0;
  uint64_t workers_eclosed = 0;
  uint64_t deaths = 0;
  uint64_t food_gathered = 0;
  ColonyCounters counters;
  uint32_t observation_points = 0;
  uint32_t upgrades_owned = 0;
  uint32_t winters_survived = 0;
  uint16_t placed_upgrades = 0;
  bool queen_alive = false;
  float queen_reproductive_condition = 0.0f;
  uint32_t colony_maturity = 200;  // 200 to 2,000
  float nest_moisture = 0.0f;
  uint32_t nest_water_tiles = 0;
};

// The twelve float layers in group order, for code that treats them alike.
inline constexpr std::array<FieldWindow<float> FrameSnapshot::*, 12> FRAME_FLOAT_LAYERS = {
    &FrameSnapshot::moisture,
    &FrameSnapshot::temperature,
    &FrameSnapshot::oxygen,
    &FrameSnapshot::carbon_dioxide,
    &FrameSnapshot::soil_stress,
    &FrameSnapshot::organic_load,
    &FrameSnapshot::microbial_pressure,
    &FrameSnapshot::pheromone_trail,
    &FrameSnapshot::pheromone_alarm,
    &FrameSnapshot::pheromone_nest,
    &FrameSnapshot::activity,
    &FrameSnapshot::topology_depth,
};

}  // namespace velmora::records
