#pragma once
// The simulation's small enumerations: one unsigned byte each, values from 0 without gaps, and
// one printed name per value. Saves store the values; tool results, causal facts and texts
// print the names, so every printer goes through fmt_name and its one table.
//
// Each enumeration is written once as a list; the list makes both the enumerators (in value
// order) and the name table, so a name can never drift from its value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "core/enum_names.h"

namespace velmora::sim {

// clang-format off
#define VELMORA_WEATHER(X) X(Clear) X(Overcast) X(Rain) X(Wind) X(Heatwave) X(ColdSnap)

#define VELMORA_PREDATOR_KIND(X) X(GroundBeetle) X(WolfSpider) X(GreenWoodpecker)

#define VELMORA_SEASON(X) X(Spring) X(Summer) X(Autumn) X(Winter)

#define VELMORA_LANDSCAPE(X) X(Meadow) X(WoodlandEdge) X(SandyHeath) X(Wetland)

#define VELMORA_TILE_MATERIAL(X)                                                                  \
  X(Air) X(Grass) X(Topsoil) X(Subsoil) X(Clay) X(Sand) X(Stone) X(Tunnel) X(Chamber)             \
  X(Water)

#define VELMORA_BROOD_STAGE(X) X(Egg) X(Larva) X(Pupa)

#define VELMORA_ANT_ROLE(X) X(Nurse) X(Builder) X(Forager) X(Soldier)

#define VELMORA_ACTIVITY(X)                                                                       \
  X(Idle) X(Wander) X(SurfaceSearch) X(Feed) X(ReturnHome) X(Unload) X(FindBrood)                 \
  X(CarryBrood) X(PlaceBrood) X(FeedLarva) X(FindDigSite) X(Dig) X(CarrySpoil) X(FindCorpse)      \
  X(CarryCorpse) X(Ventilate) X(Hygiene) X(Allogrooming)

// An ant's behaviour state: what it does this tick. Two return-home states (unladen and laden)
// show as one activity, so the states from FindBrood on show as the activity one lower.
#define VELMORA_BEHAVIOUR_STATE(X)                                                                \
  X(Idle) X(Wander) X(SurfaceSearch) X(Feed) X(ReturnHome) X(Unload) X(ReturnHomeLaden)           \
  X(FindBrood) X(CarryBrood) X(PlaceBrood) X(FeedLarva) X(FindDigSite) X(Dig) X(CarrySpoil)       \
  X(FindCorpse) X(CarryCorpse) X(Ventilate) X(Hygiene) X(Allogrooming)

#define VELMORA_ITEM_KIND(X)                                                                      \
  X(FoodSeed) X(FoodInsect) X(Honeydew) X(Corpse) X(PlacedUpgrade) X(AlateQueen) X(AlateMale)

#define VELMORA_DEATH_CAUSE(X)                                                                    \
  X(None) X(Eclosion) X(OldAge) X(Starvation) X(Dehydration) X(HealthFailure)                     \
  X(PredatorAttack) X(RivalCombat) X(PredatorLifespan) X(SoldierDefense) X(Flooding)

#define VELMORA_CONDITION(X) X(Stable) X(Impaired) X(Critical)

// Weather events are 28 + Weather and season events 34 + Season, in those enumerations' order.
#define VELMORA_WORLD_EVENT_KIND(X)                                                               \
  X(FirstEgg) X(FirstWorker) X(FirstTrail) X(FirstChamber) X(FirstMidden) X(WinterSurvived)       \
  X(Pop100) X(FirstDig) X(NuptialFlight) X(FirstPredator) X(StructuralCollapse)                   \
  X(QueenLayingPaused) X(QueenLayingResumed) X(EntranceFloodRisk) X(StormBegan) X(StormEnded)     \
  X(HeatwaveOnset) X(ColdSnapOnset) X(WorkerEclosed) X(AntDied) X(PredatorArrived)                \
  X(PredatorDeparted) X(PredatorAttacked) X(PredatorKilledAnt) X(PredatorKilled)                  \
  X(ColonyExtinct) X(EcosystemExtinct) X(FoodSpoiled) X(WeatherClear) X(WeatherOvercast)          \
  X(WeatherRain) X(WeatherWind) X(WeatherHeatwave) X(WeatherColdSnap) X(SeasonSpring)             \
  X(SeasonSummer) X(SeasonAutumn) X(SeasonWinter) X(GranaryFull) X(GranaryEmpty)                  \
  X(FoodPlaced) X(FoodHarvested) X(FoodDelivered) X(AmbientFoodCycle)                             \
  X(FoodPlacementRejected) X(QueenDied) X(HoneydewProduced)

// clang-format on

// The one admitted species. Its printed name is not its enumerator, so it has its own writer.
enum class Species : uint8_t { LasiusNiger = 0 };

template <>
inline constexpr uint8_t enum_count<Species> = 1;

VELMORA_DECLARE_ENUM(Weather, VELMORA_WEATHER)
VELMORA_DECLARE_ENUM(PredatorKind, VELMORA_PREDATOR_KIND)
VELMORA_DECLARE_ENUM(Season, VELMORA_SEASON)
VELMORA_DECLARE_ENUM(Landscape, VELMORA_LANDSCAPE)
VELMORA_DECLARE_ENUM(TileMaterial, VELMORA_TILE_MATERIAL)
VELMORA_DECLARE_ENUM(BroodStage, VELMORA_BROOD_STAGE)
VELMORA_DECLARE_ENUM(AntRole, VELMORA_ANT_ROLE)
VELMORA_DECLARE_ENUM(Activity, VELMORA_ACTIVITY)
VELMORA_DECLARE_ENUM(BehaviourState, VELMORA_BEHAVIOUR_STATE)
VELMORA_DECLARE_ENUM(ItemKind, VELMORA_ITEM_KIND)
VELMORA_DECLARE_ENUM(DeathCause, VELMORA_DEATH_CAUSE)
VELMORA_DECLARE_ENUM(Condition, VELMORA_CONDITION)
VELMORA_DECLARE_ENUM(WorldEventKind, VELMORA_WORLD_EVENT_KIND)

constexpr std::string_view fmt_name(Species) { return "lasius-niger"; }

// The activity a behaviour state shows as, to users and in the frame.
constexpr Activity behaviour_state_activity(BehaviourState s) {
  constexpr std::array<Activity, enum_count<BehaviourState>> TABLE = {
      Activity::Idle,       Activity::Wander,     Activity::SurfaceSearch, Activity::Feed,
      Activity::ReturnHome, Activity::Unload,     Activity::ReturnHome,    Activity::FindBrood,
      Activity::CarryBrood, Activity::PlaceBrood, Activity::FeedLarva,     Activity::FindDigSite,
      Activity::Dig,        Activity::CarrySpoil, Activity::FindCorpse,    Activity::CarryCorpse,
      Activity::Ventilate,  Activity::Hygiene,    Activity::Allogrooming};
  const auto i = static_cast<size_t>(s);
  return i < TABLE.size() ? TABLE[i] : Activity::Idle;
}


template <typename E>
requires std::is_enum_v<E>
constexpr uint8_t to_byte(E e) { return static_cast<uint8_t>(e); }

// The world event that announces a weather or a season.
constexpr WorldEventKind weather_event_kind(Weather w) {
  return static_cast<WorldEventKind>(static_cast<uint8_t>(WorldEventKind::WeatherClear) +
                                     static_cast<uint8_t>(w));
}
constexpr WorldEventKind season_event_kind(Season s) {
  return static_cast<WorldEventKind>(static_cast<uint8_t>(WorldEventKind::SeasonSpring) +
                                     static_cast<uint8_t>(s));
}

}  // namespace velmora::sim
