// Regression anchors: the digests of fixed worlds after a fixed run. Every other tick test
// checks one behaviour or that a run repeats itself; these catch any change to what a run
// produces at all, in either build.
//
// When a change of behaviour is intended, run this suite, take the actual values the failures
// print, put them here and say in the commit why the digests moved ("Digest: changed").

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "ecosystem/construction.h"
#include "ecosystem/ecosystem.h"
#include "support/test_ecosystem.h"
#include "support/test_world.h"
#include "support/tick_fixture.h"

namespace velmora::sim {
namespace {

// Enough ticks to cross an hour boundary, short enough for the sanitizer build: both builds
// check the same values.
constexpr uint64_t ANCHOR_TICKS = 120;
constexpr double THREE_HOURS_MS = 3 * 60'000.0;
// Five days at a pace of 60: long enough for quickened brood to pass through every stage and
// for tunnels to flood and dry, short enough for the sanitizer build.
constexpr uint64_t AWAY_PACE = 60;
constexpr double FIVE_DAYS_MS = 120 * 3'600'000.0;

// The chamber and shaft with a gallery, fifteen workers of every role, brood of every stage,
// food, a ripe corpse and a ground beetle, under natural weather a minute before 13:00.
World fixture() {
  auto t = TestWorld::chamber_and_shaft()
               .fill(102, 41, 7, 1, TileMaterial::Tunnel)
               .natural_weather()
               .world_seed(33)
               .colony_seed(5)
               .clock_at(13 * 600 - 60);
  const AntRole roles[] = {AntRole::Forager, AntRole::Nurse, AntRole::Builder, AntRole::Soldier,
                           AntRole::Forager};
  for (uint32_t i = 0; i < 10; ++i) t.ant_at(99 + i % 3, 39 + (i / 3) % 3, roles[i % 5]);
  for (uint32_t i = 0; i < 5; ++i) t.ant_at(94 + i * 3, 7, roles[i % 5]);
  for (uint16_t i = 0; i < 6; ++i) t.brood_at(uint16_t(99 + i % 3), 41, BroodStage(i % 3));
  t.food_at(96, 7).food_at(110, 7, ItemKind::FoodInsect).food_at(118, 7, ItemKind::Honeydew);
  World w = t.build();
  w.site.corpses.add(100, 41, w.colony_id);
  w.site.corpses.age.back() = 3'000;
  w.site.predators.add(130, 7, PredatorKind::GroundBeetle);
  return w;
}

TEST(DigestAnchors, TheFixtureAfterARun) {
  World w = fixture();
  test::run_ticks(w, ANCHOR_TICKS);
  EXPECT_EQ(w.state_hash(), 898'009'204'391'682'863u);
}

TEST(DigestAnchors, TheFixtureAfterTimeAway) {
  World w = fixture();
  const OfflineReport report = w.catch_up_offline(THREE_HOURS_MS);
  EXPECT_EQ(report.hours, 3u);
  EXPECT_EQ(w.state_hash(), 15'213'848'359'510'992'633u);
}

TEST(DigestAnchors, WorldsAfterDaysAway) {
  // The fixture's site with a pond in the surface band over a dug run and a shaft down from it,
  // the run and the shaft flooded and their soil at `moisture`.
  const auto pond = [](float moisture) {
    World w = fixture();
    for (uint32_t x = 60; x <= 70; ++x) w.site.tiles[tile_index(x, 9)] = TileMaterial::Water;
    for (uint32_t x = 56; x <= 74; ++x) w.site.tiles[tile_index(x, 10)] = TileMaterial::Tunnel;
    for (uint32_t y = 11; y <= 30; ++y) w.site.tiles[tile_index(65, y)] = TileMaterial::Tunnel;
    for (uint32_t x = 56; x <= 74; ++x) w.site.moisture[tile_index(x, 10)] = moisture;
    for (uint32_t y = 11; y <= 30; ++y) w.site.moisture[tile_index(65, y)] = moisture;
    for (uint32_t x = 60; x <= 72; ++x) {
      w.site.flood_flags[tile_index(x, 10)] = 1;
      w.site.flood_counters[tile_index(x, 10)] = 3;
    }
    for (uint32_t y = 11; y <= 20; ++y) {
      w.site.flood_flags[tile_index(65, y)] = 1;
      w.site.flood_counters[tile_index(65, y)] = 2;
    }
    return w;
  };
  const struct {
    const char* what;
    std::function<World()> make;
    uint64_t digest;
  } cases[] = {
      {"brood of every stage, quickened",
       [] {
         World w = fixture();
         w.brood_pacing = 1;
         return w;
       },
       15'750'111'661'863'404'355u},
      {"a wet flooded pond run under the rain",
       [&] {
         World w = pond(0.9f);
         w.brood_pacing = 1;
         w.site.weather_override = Weather::Rain;
         return w;
       },
       16'849'859'194'733'739'694u},
      {"a flooded pond run drying under the natural weather", [&] { return pond(0.6f); },
       1'236'413'997'999'724'995u},
      {"winter",
       [&] {
         World w = pond(0.9f);
         w.brood_pacing = 1;
         w.site.clock.winter_override = WinterOverride::Yes;
         return w;
       },
       8'870'817'907'949'764'907u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = c.make();
    w.site.pace_divisor = AWAY_PACE;
    const OfflineReport report = w.catch_up_offline(FIVE_DAYS_MS);
    EXPECT_EQ(report.hours, 120u);
    EXPECT_EQ(w.state_hash(), c.digest);
  }
}

// Two colonies on one site, the active one with quickened brood of every stage and an alate.
TEST(DigestAnchors, AnEcosystemAfterDaysAway) {
  auto [world, session] = TestEcosystem(TestWorld::layered()).colony(2, 300).build_session();
  world.site.pace_divisor = AWAY_PACE;
  world.brood_pacing = 1;
  for (uint16_t i = 0; i < 9; ++i) {
    world.brood.add(uint16_t(40 + i), 40, i == 4, false, 0.5f, 1, world.colony_id);
    world.brood.stage.back() = BroodStage(i % 3);
    world.brood.development.back() = 20'000u * (i % 3);
  }
  auto [after, report] = Ecosystem::catch_up_offline(session, std::move(world), FIVE_DAYS_MS);
  EXPECT_EQ(report.hours, 120u);
  EXPECT_EQ(after.state_hash(), 9'100'303'638'306'176'622u);
}

TEST(DigestAnchors, TheDefaultWorldAfterARun) {
  World w = default_world(2024, 1);
  test::run_ticks(w, ANCHOR_TICKS);
  EXPECT_EQ(w.state_hash(), 17'996'930'816'389'596'221u);
}

}  // namespace
}  // namespace velmora::sim
