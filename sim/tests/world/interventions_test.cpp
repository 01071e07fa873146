// The player's interventions on single entities and on the site: upgrade placement, disease,
// predators and the weather override, with their refusals in order.

#include <gtest/gtest.h>

#include <string_view>

#include "support/test_world.h"
#include "support/tick_fixture.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

// Bit k - 1 stands for owning upgrade kind k: 0b101 lacks the heater, kind 2, and 0b110 lacks the
// feeder, kind 1.
constexpr uint32_t ALL_UPGRADES = 0b111;

// Pins each number to its text, so reordering the errors shows up here. The count of codes, cast
// to an error, names none of them and must give an empty text.
TEST(Interventions, RelocationCodesHaveTheirTexts) {
  const struct {
    uint8_t code;
    std::string_view text;
  } cases[] = {
      {0, "destination is outside this world"},
      {1, "destination is not an open ant-farm tile"},
      {2, "entity is no longer present"},
      {3, "entity handle is invalid"},
      {4, "installed upgrades are fixed in place"},
      {5, "relocation target is not a movable ant-farm entity"},
      {6, "entity is currently being carried by an ant"},
      {7, "destination is at capacity"},
      {8, "predators must be placed on the exposed surface"},
      {9, "predators cannot be placed in water"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.code});
    EXPECT_EQ(describe(static_cast<RelocationError>(c.code)), c.text);
  }
  EXPECT_EQ(describe(static_cast<RelocationError>(RELOCATION_ERROR_CODES)), "");
}

// Feeders belong to the surface and are refused at row 24; heaters and humidifiers go underground,
// and a heater is still refused at row 23. The cases for kinds 0 and 4 set extra ownership bits,
// so that the refusal has to come from the kind itself and not from a missing bit.
TEST(Interventions, UpgradePlacementChecksOwnershipMapAndFooting) {
  // Rows 0..7 air over grass at row 8; the chamber (99..101, 39..41) is underground, and a pond
  // tile sits on the surface at (60, 7).
  World w = TestWorld::chamber_and_shaft().tile(60, 7, TileMaterial::Water).build();
  w.owned_upgrades = ALL_UPGRADES;
  const struct {
    const char* what;
    uint32_t owned;
    uint8_t kind;
    uint16_t x, y;
    bool ok;
  } cases[] = {
      {"feeder on the grass", ALL_UPGRADES, 1, 50, 7, true},
      {"feeder in the air, nothing to cling to", ALL_UPGRADES, 1, 50, 5, false},
      {"feeder underground", ALL_UPGRADES, 1, 100, 41, false},
      {"feeder at row 24", ALL_UPGRADES, 1, 100, 24, false},
      {"heater in the chamber", ALL_UPGRADES, 2, 100, 41, true},
      {"heater in the shaft at row 23", ALL_UPGRADES, 2, 100, 23, false},
      {"humidifier in the chamber", ALL_UPGRADES, 3, 99, 41, true},
      {"humidifier in solid ground", ALL_UPGRADES, 3, 120, 41, false},
      {"heater not owned", 0b101, 2, 100, 41, false},
      {"feeder not owned", 0b110, 1, 50, 7, false},
      {"kind 0", ALL_UPGRADES | 0x80000000u, 0, 50, 7, false},
      {"kind 4", 0xFFFFFFFFu, 4, 100, 41, false},
      {"outside the live map", ALL_UPGRADES, 1, 554, 7, false},
      {"on water", ALL_UPGRADES, 1, 60, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    w.owned_upgrades = c.owned;
    EXPECT_EQ(w.validate_upgrade_placement(c.kind, c.x, c.y), c.ok);
  }
}

// Infection lifts the burden to at least 0.6 and starts the tick count at 1: 0.2 becomes 0.6,
// while 0.8 stays. The total counts successful infections only.
TEST(Interventions, InfectingAnAntTwiceIsRefusedTheSecondTime) {
  World w = TestWorld::chamber_and_shaft().ant_at(100, 40).ant_at(99, 40).build();
  w.ants.bioburden[1] = 0.2f;
  w.ants.bioburden[2] = 0.8f;
  const AntHandle first = w.ants.handle[1], second = w.ants.handle[2];
  // A handle is live only if its row exists and still holds the same id. This one has a good row
  // with a wrong id; the one with row 99 has a good id with a row past the end.
  const AntHandle stale{1, first.id + 100};

  const auto refusal = [](const Result<Unit, InterventionRefusal>& r) {
    return r ? std::string_view{} : describe(r.error());
  };
  EXPECT_EQ(refusal(w.infect_ant(stale)), "ant is no longer live");
  EXPECT_EQ(refusal(w.infect_ant(AntHandle{99, first.id})), "ant is no longer live");
  EXPECT_EQ(w.infections_caught_total, 0u);

  EXPECT_EQ(refusal(w.infect_ant(first)), "");
  EXPECT_EQ(w.ants.infected[1], 1);
  EXPECT_EQ(w.ants.infection_ticks[1], 1u);
  EXPECT_EQ(w.ants.bioburden[1], 0.6f);
  EXPECT_EQ(refusal(w.infect_ant(second)), "");
  EXPECT_EQ(w.ants.bioburden[2], 0.8f) << "a higher burden is kept";
  EXPECT_EQ(w.infections_caught_total, 2u);

  // These values would show a second infection: the ticks would fall from 40 back to 1 and the
  // total would rise. The burden alone would not tell, since 0.7 is already above 0.6.
  w.ants.infection_ticks[1] = 40;
  w.ants.bioburden[1] = 0.7f;
  EXPECT_EQ(refusal(w.infect_ant(first)), "ant is already infected");
  EXPECT_EQ(w.ants.infection_ticks[1], 40u);
  EXPECT_EQ(w.ants.bioburden[1], 0.7f);
  EXPECT_EQ(w.infections_caught_total, 2u);
}

// The position is checked against the live map first, then for the exposed rows, then for a
// foothold. (50, 100) is both outside and too deep, and must be reported as outside. The cases
// share one world, so their order counts: the last tile is a good one, refused because the case
// before it filled the site's single place.
TEST(Interventions, PredatorChecksComeInOrder) {
  // The live map is 200 x 100; the shaft opens at (100, 8), an open tile below the exposed rows.
  World w = TestWorld::chamber_and_shaft().map_dims(200, 100).build();
  const struct {
    const char* what;
    uint16_t x, y;
    std::string_view refusal;  // empty: accepted
  } cases[] = {
      {"past the live map's width", 200, 7, "predator position is outside this world"},
      {"past its height, and deep", 50, 100, "predator position is outside this world"},
      {"in the shaft at row 8", 100, 8, "predators must be introduced on the exposed surface"},
      {"in the air, nothing to cling to", 50, 5,
       "predators must be introduced on a reachable surface tile"},
      {"on the grass", 50, 7, ""},
      {"a second one, elsewhere", 150, 7, "the site already has the maximum active predators"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t events = w.events.size();
    // Taken before the call, so that a refusal can be shown to leave the world's hash as it was.
    const uint64_t digest = w.state_hash();
    const auto r = w.introduce_predator(c.x, c.y, PredatorKind::WolfSpider);
    if (!c.refusal.empty()) {
      ASSERT_FALSE(r);
      EXPECT_EQ(describe(r.error()), c.refusal);
      EXPECT_EQ(w.events.size(), events);
      EXPECT_EQ(w.state_hash(), digest);
      continue;
    }
    ASSERT_TRUE(r);
    ASSERT_EQ(w.site.predators.size(), 1u);
    EXPECT_EQ(w.site.predators.id[0], *r);
    EXPECT_EQ(w.site.predators.tile[0], (TilePos{c.x, c.y}));
    EXPECT_EQ(w.site.predators.kind[0], PredatorKind::WolfSpider);
    ASSERT_EQ(w.events.size(), events + 1);
    const WorldEvent& e = w.events.back();
    EXPECT_EQ(e.kind, WorldEventKind::PredatorArrived);
    EXPECT_EQ((TilePos{e.x, e.y}), (TilePos{c.x, c.y}));
    EXPECT_EQ(e.predator_id, *r);
    EXPECT_EQ(e.predator_kind, to_byte(PredatorKind::WolfSpider));
  }
}

// The call returns and logs a weather only when the one in effect changes, but stores the override
// either way. The cases run on from one another. If the natural weather is Clear, first is
// Overcast and other is Rain: setting Rain is a change, removing it brings back Clear, and then
// overriding with Clear stores it without an event.
TEST(Interventions, WeatherOverrideLogsOnlyAChange) {
  World w = TestWorld::chamber_and_shaft().natural_weather().build();
  const Weather natural = natural_weather(w.site.seed, w.site.landscape, w.site.clock);
  // These two choices keep natural, first and other different from one another whatever the seed
  // gives, as the expected results need.
  const Weather first = natural == Weather::Clear ? Weather::Overcast : Weather::Clear;
  const Weather other = natural == Weather::Rain ? Weather::Wind : Weather::Rain;
  w.site.weather_override = first;
  const struct {
    const char* what;
    std::optional<Weather> set;
    std::optional<Weather> result;
  } cases[] = {
      {"the override already in effect", first, std::nullopt},
      {"a new override", other, other},
      {"the same again", other, std::nullopt},
      {"back to the natural weather", std::nullopt, natural},
      {"the natural weather as an override", natural, std::nullopt},
      {"natural again, still the same", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t events = w.events.size();
    EXPECT_EQ(w.set_weather_override(c.set), c.result);
    EXPECT_EQ(w.site.weather_override, c.set);
    if (!c.result) {
      EXPECT_EQ(w.events.size(), events);
      continue;
    }
    ASSERT_EQ(w.events.size(), events + 1);
    const WorldEvent& e = w.events.back();
    EXPECT_EQ(e.kind, weather_event_kind(*c.result));
    EXPECT_EQ((TilePos{e.x, e.y}), w.nest_entrance);
    EXPECT_EQ(e.colony, w.colony_id);
  }
}

TEST(Interventions, DrawNothingFromTheColonyGenerator) {
  World w = TestWorld::chamber_and_shaft().ant_at(100, 40).natural_weather().build();
  // A copy of the generator's state. One extra draw would shift those that follow and so alter the
  // colony's later course; the results below are dropped because the rule holds whether a call
  // succeeds or is refused.
  const ColonyRng before = w.rng;
  (void)w.infect_ant(w.ants.handle[1]);
  (void)w.introduce_predator(50, 7, PredatorKind::GroundBeetle);
  (void)w.set_weather_override(Weather::Rain);
  (void)w.relocate_ant(w.ants.handle[1], 99, 40);
  (void)w.apply_tile_brush(10, 30, 20, 35, TileMaterial::Tunnel);
  EXPECT_EQ(w.rng, before);
}

// Each statement runs in a child process that must die with the given message. The world is built
// inside the statement, so the test's own process is left untouched, and a byte cast past its
// enumeration stops the program where a refusal would otherwise be returned.
TEST(InterventionsDeathTest, EnumerationBytesOutsideTheirRangeStop) {
  EXPECT_DEATH((void)TestWorld::layered().build().apply_tile_brush(10, 30, 10, 30,
                                                                   static_cast<TileMaterial>(10)),
               "tile material outside its enumeration");
  EXPECT_DEATH((void)TestWorld::layered().build().set_weather_override(static_cast<Weather>(6)),
               "weather outside its enumeration");
  EXPECT_DEATH(
      (void)TestWorld::layered().build().introduce_predator(50, 7, static_cast<PredatorKind>(3)),
      "predator kind outside its enumeration");
}

}  // namespace
}  // namespace velmora::sim
