#include "crafted_worlds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session_save.h"
#include "snapshot/world_rules_check.h"

namespace velmora::app::test {
namespace {

const WorldBases& bases() {
  static const WorldBases made = [] {
    auto b = WorldBases::make();
    if (!b) {
      ADD_FAILURE() << b.error();
      return WorldBases{};
    }
    return std::move(*b);
  }();
  return made;
}

// The refusal a shape's load ends in, or none when it is meant to load: the rows of a store
// repeat their id (food, corpses and alates as the ids are read), and a site claiming many
// predators is refused at their count. Placed upgrades have no ids: copies of one load.
std::optional<std::string> refusal_of(const CraftedWorldShape& shape) {
  const std::string world = "save body shape mismatch: ";
  const std::string dormant = "ecosystem session decode failed: colony 2 shape mismatch: ";
  const bool copies = shape.rows == WorldRows::Copies;
  switch (shape.store) {
    case WorldStore::Ants:
      return copies ? std::optional(world + "ant id repeated") : std::nullopt;
    case WorldStore::Brood:
      return copies ? std::optional(world + "brood id repeated") : std::nullopt;
    case WorldStore::Food:
    case WorldStore::Corpses:
    case WorldStore::Alates:
      return copies ? std::optional(std::string("save body decode failed: ") +
                                    "A value could not be deserialized")
                    : std::nullopt;
    case WorldStore::Predators:
      return std::string("save body decode failed: A value could not be deserialized");
    case WorldStore::DormantAnts:
      return copies ? std::optional(dormant + "ant id repeated") : std::nullopt;
    case WorldStore::DormantBrood:
      return copies ? std::optional(dormant + "brood id repeated") : std::nullopt;
    case WorldStore::DormantAlates:
      return copies ? std::optional(std::string("ecosystem session decode failed: ") +
                                    "A value could not be deserialized")
                    : std::nullopt;
    case WorldStore::Upgrades:
    case WorldStore::DormantUpgrades:
      return std::nullopt;
  }
  return std::nullopt;
}

// The tiles of the loaded store's rows.
std::vector<sim::TilePos> tiles_of(const DecodedSave& save, WorldStore store) {
  const sim::World& w = save.world;
  const auto position_tiles = [](const std::vector<sim::Vec2f>& positions) {
    std::vector<sim::TilePos> out;
    for (const sim::Vec2f& p : positions) out.push_back(sim::tile_of(p));
    return out;
  };
  const auto ant_tiles = [&](const sim::AntStore& ants) { return position_tiles(ants.position); };
  const auto upgrade_tiles = [](const std::vector<sim::PlacedUpgrade>& upgrades) {
    std::vector<sim::TilePos> out;
    for (const sim::PlacedUpgrade& u : upgrades) out.push_back(sim::TilePos{u.x, u.y});
    return out;
  };
  const sim::Colony* dormant = save.ecosystem && !save.ecosystem->dormant_colonies.empty()
                                   ? &save.ecosystem->dormant_colonies.front()
                                   : nullptr;
  switch (store) {
    case WorldStore::Ants:
      return ant_tiles(w.ants);
    case WorldStore::Brood:
      return w.brood.tile;
    case WorldStore::Food:
      return w.site.food.tile;
    case WorldStore::Corpses:
      return w.site.corpses.tile;
    case WorldStore::Predators:
      return w.site.predators.tile;
    case WorldStore::DormantAnts:
      return dormant ? ant_tiles(dormant->ants) : std::vector<sim::TilePos>{};
    case WorldStore::DormantBrood:
      return dormant ? dormant->brood.tile : std::vector<sim::TilePos>{};
    case WorldStore::Alates:
      return position_tiles(w.alates.position);
    case WorldStore::Upgrades:
      return upgrade_tiles(w.placed_upgrades);
    case WorldStore::DormantAlates:
      return dormant ? position_tiles(dormant->alates.position) : std::vector<sim::TilePos>{};
    case WorldStore::DormantUpgrades:
      return dormant ? upgrade_tiles(dormant->placed_upgrades) : std::vector<sim::TilePos>{};
  }
  return {};
}

class CraftedWorldTest : public testing::TestWithParam<std::string> {};

// A shape whose rows break a rule is refused with that rule's part; one whose rows keep them all
// loads with every row, all stacked on the one tile of the row they copy.
TEST_P(CraftedWorldTest, IsRefusedOrLoadsAsIntended) {
  const CraftedWorldShape* shape = find_crafted_world_shape(GetParam());
  ASSERT_NE(shape, nullptr);
  const uint64_t rows = shape->size(CraftScale::Test);
  EXPECT_LE(rows, shape->full);
  auto save = craft_world_save(bases(), *shape, CraftScale::Test);
  ASSERT_TRUE(save) << save.error();

  auto decoded = decode_save(save->file);
  if (const auto refusal = refusal_of(*shape)) {
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message, *refusal);
    return;
  }
  ASSERT_TRUE(decoded) << decoded.error().message;
  const std::vector<sim::TilePos> tiles = tiles_of(*decoded, shape->store);
  ASSERT_EQ(tiles.size(), rows);
  EXPECT_TRUE(std::all_of(tiles.begin(), tiles.end(),
                          [&](const sim::TilePos& t) { return t == tiles.front(); }));
}

std::vector<std::string> world_shape_names() {
  std::vector<std::string> out;
  for (const CraftedWorldShape& s : crafted_world_shapes()) out.emplace_back(s.name);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Shapes, CraftedWorldTest, testing::ValuesIn(world_shape_names()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The bases themselves are saves that load, the Real one with its rival asleep beside it.
// The shapes at a colony's bound hold exactly as many rows as it allows: brood to its own bound,
// ants to what the ant bound leaves beside a full brood.
TEST(CraftedWorlds, BoundShapesSitAtTheBound) {
  const size_t ants = sim::max_colony_ants() - sim::max_colony_brood();
  const struct {
    std::string_view name;
    size_t bound;
  } cases[] = {
      {"world-ants-at-bound", ants},
      {"world-brood-at-bound", sim::max_colony_brood()},
      {"real-ants-at-bound", ants},
      {"dormant-ants-at-bound", ants},
      {"dormant-brood-at-bound", sim::max_colony_brood()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CraftedWorldShape* shape = find_crafted_world_shape(c.name);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->full, c.bound);
    EXPECT_EQ(shape->test, c.bound);
  }
}

TEST(CraftedWorlds, BasesAreRealSavesThatLoad) {
  for (const BaseSave* base : {&bases().sandbox, &bases().real}) {
    auto decoded = decode_save(base->container);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->world.site.predators.size(), 1u);
    EXPECT_FALSE(decoded->world.site.food.empty());
  }
  auto real = decode_save(bases().real.container);
  ASSERT_TRUE(real);
  ASSERT_TRUE(real->ecosystem);
  EXPECT_EQ(real->ecosystem->dormant_colonies.size(), 1u);
  ASSERT_TRUE(real->envelope.scenario);
  EXPECT_EQ(real->envelope.scenario->mode, sim::WorldMode::Real);
}

}  // namespace
}  // namespace velmora::app::test
