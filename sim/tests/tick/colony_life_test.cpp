// An established colony living for a while on the fixture: every behaviour at once, with
// foraging, digging and a predator, must give the same world from the same start.

#include <gtest/gtest.h>

#include "long_tests.h"
#include "support/test_world.h"
#include "support/tick_fixture.h"

namespace velmora::sim {
namespace {

// The chamber and shaft with a gallery, thirty workers of every role (a fifth builders), brood,
// food out on the surface, a ripe corpse and a wolf spider, under natural weather at noon.
World established_colony() {
  auto t = TestWorld::chamber_and_shaft()
               .fill(102, 41, 7, 1, TileMaterial::Tunnel)
               .natural_weather()
               .world_seed(21)
               .colony_seed(8)
               .clock_at(12 * 600);
  const AntRole roles[] = {AntRole::Forager, AntRole::Nurse, AntRole::Builder, AntRole::Forager,
                           AntRole::Soldier};
  for (uint32_t i = 0; i < 20; ++i) t.ant_at(99 + i % 3, 39 + (i / 3) % 3, roles[i % 5]);
  for (uint32_t i = 0; i < 10; ++i) t.ant_at(92 + i * 2, 7, roles[i % 5]);
  for (uint16_t i = 0; i < 6; ++i) {
    t.brood_at(uint16_t(99 + i % 3), 41, i % 2 ? BroodStage::Larva : BroodStage::Egg);
  }
  t.food_at(96, 7).food_at(106, 7, ItemKind::FoodInsect).food_at(120, 7, ItemKind::Honeydew);
  World w = t.build();
  for (size_t r = 1; r < w.ants.size(); ++r) w.ants.crop[r] = 6;
  w.site.corpses.add(101, 41, w.colony_id);
  w.site.corpses.age.back() = 3'000;
  w.site.predators.add(140, 7, PredatorKind::WolfSpider);
  return w;
}

TEST(ColonyLife, AnEstablishedColonyLivesTheSameWayTwice) {
  World a = established_colony();
  World b = established_colony();
  test::run_ticks(a, test::ESTABLISHED_RUN_TICKS);
  test::run_ticks(b, test::ESTABLISHED_RUN_TICKS);
  EXPECT_EQ(a.state_hash(), b.state_hash());
  EXPECT_NE(a.state_hash(), established_colony().state_hash());
  EXPECT_EQ(test::event_kinds(a), test::event_kinds(b));
  if (!velmora::test::SHORT_TESTS) {
    // The run reached the behaviours it is meant to cover.
    EXPECT_GT(a.food_delivered_total, 0u);
    EXPECT_GT(a.soil_moved_total, 0u);
  }
}

}  // namespace
}  // namespace velmora::sim
