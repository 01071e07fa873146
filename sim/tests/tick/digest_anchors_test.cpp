// Regression anchors: the digests of fixed worlds after a fixed run. Every other tick test
// checks one behaviour or that a run repeats itself; these catch any change to what a run
// produces at all, in either build.
//
// When a change of behaviour is intended, run this suite, take the actual values the failures
// print, put them here and say in the commit why the digests moved ("Digest: changed").

#include <gtest/gtest.h>

#include "ecosystem/construction.h"
#include "support/test_world.h"
#include "support/tick_fixture.h"

namespace velmora::sim {
namespace {

// Enough ticks to cross an hour boundary, short enough for the sanitizer build: both builds
// check the same values.
constexpr uint64_t ANCHOR_TICKS = 120;
constexpr double THREE_HOURS_MS = 3 * 60'000.0;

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

TEST(DigestAnchors, TheDefaultWorldAfterARun) {
  World w = default_world(2024, 1);
  test::run_ticks(w, ANCHOR_TICKS);
  EXPECT_EQ(w.state_hash(), 17'996'930'816'389'596'221u);
}

}  // namespace
}  // namespace velmora::sim
