#include "snapshot/world_rules_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ecosystem/construction.h"
#include "snapshot/snapshot.h"
#include "snapshot/snapshot_world.h"

namespace velmora::sim {
namespace {

// A founded world with two rows in every store a rule looks at, and its record.
SaveSnapshot two_of_each() {
  World w = default_world(3, 1);
  SharedSite& site = w.site;
  site.food.add(260, 6, ItemKind::FoodSeed);
  site.food.add(261, 6, ItemKind::FoodInsect);
  site.corpses.add(270, 7, 1);
  site.corpses.add(270, 7, std::nullopt);
  site.predators.add(300, 7, PredatorKind::WolfSpider);
  w.alates.add(2200.0f, 330.0f, AlateCaste::Male, 0.25f, 1);
  w.alates.add(2200.0f, 330.0f, AlateCaste::Queen, 0.5f, 1);
  EXPECT_GE(w.ants.size(), 2u);
  EXPECT_GE(w.brood.size(), 2u);
  return SaveSnapshot::from_world(w);
}

Result<World, std::string> load(const SaveSnapshot& s) {
  return decode_save_snapshot(encode_snapshot_bytes(s));
}

TEST(WorldRules, AWorldThePlayMakesLoads) {
  const auto got = load(two_of_each());
  EXPECT_TRUE(got.has_value()) << got.error();
}

TEST(WorldRules, ABrokenRuleIsRefusedWithItsPart) {
  using Edit = std::function<void(SaveSnapshot&)>;
  const struct {
    const char* part;
    Edit edit;
  } cases[] = {
      {"ant id repeated",
       [](SaveSnapshot& s) {
         s.ant_id[1] = s.ant_id[0];
         s.ant_handle[1].second = s.ant_id[0];
       }},
      {"ant handle", [](SaveSnapshot& s) { s.ant_handle[1] = s.ant_handle[0]; }},
      {"ant handle", [](SaveSnapshot& s) { s.ant_handle[0].second += 1; }},
      {"brood id repeated", [](SaveSnapshot& s) { s.brood_id[1] = s.brood_id[0]; }},
      {"alate id repeated", [](SaveSnapshot& s) { s.alate_id[1] = s.alate_id[0]; }},
      {"food id repeated", [](SaveSnapshot& s) { s.food_id[1] = s.food_id[0]; }},
      {"corpse id repeated", [](SaveSnapshot& s) { s.corpse_id[0] = s.corpse_id[1]; }},
      {"predator count",
       [](SaveSnapshot& s) {
         s.predator_tile.push_back(s.predator_tile[0]);
         s.predator_id.push_back(s.predator_id[0] + 1);
         s.predator_age.push_back(0);
         s.predator_hp.push_back(4);
         s.predator_kind.push_back(PredatorKind::GroundBeetle);
       }},
  };
  const SaveSnapshot base = two_of_each();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    SaveSnapshot s = base;
    c.edit(s);
    const auto got = load(s);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), std::string("save body shape mismatch: ") + c.part);
  }
}

// A store claiming more rows than a colony can raise is refused as its count is read; one at the
// bound gets past the count, to fail only because its other columns are missing.
TEST(WorldRules, StoreCountsStopAtTheBound) {
  const std::string over = "save body decode failed: A value could not be deserialized";
  const struct {
    const char* store;
    size_t rows;
    std::string error;
    std::function<void(SaveSnapshot&, size_t)> claim;
  } cases[] = {
      {"ants", max_colony_ants() + 1, over,
       [](SaveSnapshot& s, size_t n) { s.ant_position.resize(n); }},
      {"ants", max_colony_ants(), "save body shape mismatch: ant store",
       [](SaveSnapshot& s, size_t n) { s.ant_position.resize(n); }},
      {"brood", max_colony_brood() + 1, over,
       [](SaveSnapshot& s, size_t n) { s.brood_id.resize(n); }},
      {"brood", max_colony_brood(), "save body shape mismatch: brood store",
       [](SaveSnapshot& s, size_t n) { s.brood_id.resize(n); }},
  };
  const SaveSnapshot base = two_of_each();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.store << " " << c.rows);
    SaveSnapshot s = base;
    c.claim(s, c.rows);
    const auto got = load(s);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), c.error);
  }
}

}  // namespace
}  // namespace velmora::sim
