/*
 * Pins the names, order and byte values of the simulation's enumerations. The first test spells
 * out the names; the next two check conversions that rest on their positions, from weather or
 * season to an event kind and from a raw byte back to a value. The last maps the finer behaviour
 * states onto the activities named in the first, so a new activity can shift numbers there as
 * well.
 */
#include "core/enums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/all_names.h"

namespace velmora::sim {
namespace {

using test::all_names;
using test::Names;

TEST(EnumNames, EveryValuePrintsItsName) {
  // The lists are compared whole, length and order included, so a value added, removed, renamed or
  // moved must be changed here too.
  EXPECT_EQ(all_names<Weather>(),
            (Names{"Clear", "Overcast", "Rain", "Wind", "Heatwave", "ColdSnap"}));
  EXPECT_EQ(all_names<PredatorKind>(), (Names{"GroundBeetle", "WolfSpider", "GreenWoodpecker"}));
  EXPECT_EQ(all_names<Season>(), (Names{"Spring", "Summer", "Autumn", "Winter"}));
  EXPECT_EQ(all_names<Landscape>(), (Names{"Meadow", "WoodlandEdge", "SandyHeath", "Wetland"}));
  // Grass to Stone sit at 1 to 6, the range that is_soil is tested against in tiles_test.cpp.
  EXPECT_EQ(all_names<TileMaterial>(), (Names{"Air", "Grass", "Topsoil", "Subsoil", "Clay", "Sand",
                                              "Stone", "Tunnel", "Chamber", "Water"}));
  EXPECT_EQ(all_names<BroodStage>(), (Names{"Egg", "Larva", "Pupa"}));
  EXPECT_EQ(all_names<AntRole>(), (Names{"Nurse", "Builder", "Forager", "Soldier"}));
  // Counting from 0, ReturnHome is 4, FindBrood 6 and Allogrooming 17; the behaviour state test
  // below holds these positions as plain numbers.
  EXPECT_EQ(all_names<Activity>(),
            (Names{"Idle", "Wander", "SurfaceSearch", "Feed", "ReturnHome", "Unload", "FindBrood",
                   "CarryBrood", "PlaceBrood", "FeedLarva", "FindDigSite", "Dig", "CarrySpoil",
                   "FindCorpse", "CarryCorpse", "Ventilate", "Hygiene", "Allogrooming"}));
  EXPECT_EQ(all_names<ItemKind>(), (Names{"FoodSeed", "FoodInsect", "Honeydew", "Corpse",
                                          "PlacedUpgrade", "AlateQueen", "AlateMale"}));
  EXPECT_EQ(
      all_names<DeathCause>(),
      (Names{"None", "Eclosion", "OldAge", "Starvation", "Dehydration", "HealthFailure",
             "PredatorAttack", "RivalCombat", "PredatorLifespan", "SoldierDefense", "Flooding"}));
  EXPECT_EQ(all_names<Condition>(), (Names{"Stable", "Impaired", "Critical"}));
  // Twenty-eight names stand before WeatherClear, which makes it 28, and the six weather names put
  // SeasonSpring at 34. A kind inserted ahead of them would break the offsets checked in the next
  // test.
  EXPECT_EQ(all_names<WorldEventKind>(), (Names{"FirstEgg",
                                                "FirstWorker",
                                                "FirstTrail",
                                                "FirstChamber",
                                                "FirstMidden",
                                                "WinterSurvived",
                                                "Pop100",
                                                "FirstDig",
                                                "NuptialFlight",
                                                "FirstPredator",
                                                "StructuralCollapse",
                                                "QueenLayingPaused",
                                                "QueenLayingResumed",
                                                "EntranceFloodRisk",
                                                "StormBegan",
                                                "StormEnded",
                                                "HeatwaveOnset",
                                                "ColdSnapOnset",
                                                "WorkerEclosed",
                                                "AntDied",
                                                "PredatorArrived",
                                                "PredatorDeparted",
                                                "PredatorAttacked",
                                                "PredatorKilledAnt",
                                                "PredatorKilled",
                                                "ColonyExtinct",
                                                "EcosystemExtinct",
                                                "FoodSpoiled",
                                                "WeatherClear",
                                                "WeatherOvercast",
                                                "WeatherRain",
                                                "WeatherWind",
                                                "WeatherHeatwave",
                                                "WeatherColdSnap",
                                                "SeasonSpring",
                                                "SeasonSummer",
                                                "SeasonAutumn",
                                                "SeasonWinter",
                                                "GranaryFull",
                                                "GranaryEmpty",
                                                "FoodPlaced",
                                                "FoodHarvested",
                                                "FoodDelivered",
                                                "AmbientFoodCycle",
                                                "FoodPlacementRejected",
                                                "QueenDied",
                                                "HoneydewProduced"}));
  EXPECT_EQ(all_names<Species>(), (Names{"lasius-niger"}));
}

TEST(EnumNames, EventKindsFollowWeatherAndSeasonOrder) {
  for (uint8_t w = 0; w < enum_count<Weather>; ++w) {
    const auto kind = weather_event_kind(static_cast<Weather>(w));
    // Rain is 2, so its event must be 30 and be called WeatherRain. This needs the weather kinds
    // to stay consecutive and in the order of Weather.
    EXPECT_EQ(to_byte(kind), 28 + w);
    EXPECT_EQ("Weather" + std::string(fmt_name(static_cast<Weather>(w))), fmt_name(kind));
  }
  for (uint8_t s = 0; s < enum_count<Season>; ++s) {
    const auto kind = season_event_kind(static_cast<Season>(s));
    // Autumn is 2, giving 36; the seasons start right after the last weather kind, 28 + 5 = 33.
    EXPECT_EQ(to_byte(kind), 34 + s);
    EXPECT_EQ("Season" + std::string(fmt_name(static_cast<Season>(s))), fmt_name(kind));
  }
}

TEST(EnumNames, BytesOutsideAnEnumerationAreRefused) {
  // The first two pairs take the last valid byte and the one after it. The count itself is the
  // first byte refused: with six weathers, 5 converts and 6 does not.
  EXPECT_EQ(enum_from_byte<Weather>(5), Weather::ColdSnap);
  EXPECT_EQ(enum_from_byte<Weather>(6), std::nullopt);
  EXPECT_EQ(enum_from_byte<TileMaterial>(9), TileMaterial::Water);
  EXPECT_EQ(enum_from_byte<TileMaterial>(10), std::nullopt);
  EXPECT_EQ(enum_from_byte<PredatorKind>(3), std::nullopt);
  EXPECT_EQ(enum_from_byte<Species>(1), std::nullopt);
  // A cast can make a value that has no name; it prints as empty text.
  EXPECT_EQ(fmt_name(static_cast<Weather>(200)), "");
}

// Both return-home states show as ReturnHome; every state from FindBrood on shows one lower.
TEST(BehaviourState, ShowsAsItsActivity) {
  // Indexed by behaviour state, holding the activity's number. States 4 and 6 both give 4; from
  // state 7 on it is the state minus one, so 18 gives 17.
  const uint8_t shown[] = {0, 1, 2, 3, 4, 5, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  // Ends the test before the loop when the sizes differ, since shown[v] could otherwise read past
  // the end of the array.
  ASSERT_EQ(std::size(shown), enum_count<BehaviourState>);
  for (uint8_t v = 0; v < enum_count<BehaviourState>; ++v) {
    SCOPED_TRACE(testing::Message() << fmt_name(static_cast<BehaviourState>(v)));
    EXPECT_EQ(static_cast<uint8_t>(behaviour_state_activity(static_cast<BehaviourState>(v))),
              shown[v]);
  }
  EXPECT_EQ(fmt_name(BehaviourState::Ventilate), "Ventilate");
  // Ventilate is 16 as a state but 15 as an activity, so a byte of one enumeration must not be
  // cast to the other.
  EXPECT_EQ(static_cast<uint8_t>(BehaviourState::Ventilate), 16);
  EXPECT_EQ(static_cast<uint8_t>(BehaviourState::Hygiene), 17);
}

}  // namespace
}  // namespace velmora::sim
