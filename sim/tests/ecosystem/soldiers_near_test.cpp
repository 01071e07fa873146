#include "ecosystem/soldiers_near.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace velmora::sim {
namespace {

TEST(SoldiersNear, QualifyingSoldiersByColony) {
  // Tile (10, 10) is positions 80..87 on each axis.
  auto at = [](uint32_t tx, uint32_t ty) { return tile_centre(tx, ty); };
  std::vector<AntStore> colonies(4);
  auto add = [&](size_t c, Vec2f p, AntRole role, float health) {
    const AntHandle h = colonies[c].spawn(p.x, p.y, role, BehaviourState::Idle, 0, 1, {});
    colonies[c].health[h.row] = health;
  };
  add(0, at(10, 10), AntRole::Soldier, 0.59f);   // too weak
  add(0, at(10, 10), AntRole::Nurse, 1.0f);      // not a soldier
  add(1, at(12, 10), AntRole::Soldier, 1.0f);    // two tiles away
  add(1, at(11, 11), AntRole::Soldier, 0.6f);    // diagonal, one tile: counts
  add(1, at(9, 10), AntRole::Soldier, 1.0f);     // counts
  add(2, {-40.0f, 80.0f}, AntRole::Soldier, 1);  // tile (0, 10): far away
  add(3, at(10, 9), AntRole::Soldier, 1.0f);

  auto it = soldiers_near(
      std::span<const AntStore>(colonies), [](const AntStore& s) -> const AntStore& { return s; },
      10, 10);
  auto first = it.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->colony_index, 1u);
  EXPECT_EQ(std::vector<uint32_t>(first->rows.begin(), first->rows.end()),
            (std::vector<uint32_t>{1, 2}));
  auto second = it.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->colony_index, 3u);
  EXPECT_EQ(second->rows.size(), 1u);
  EXPECT_FALSE(it.next());

  // Near the grid's corner a negative position counts as tile 0.
  auto corner = soldiers_near(
      std::span<const AntStore>(colonies), [](const AntStore& s) -> const AntStore& { return s; },
      1, 11);
  auto only = corner.next();
  ASSERT_TRUE(only);
  EXPECT_EQ(only->colony_index, 2u);
}

}  // namespace
}  // namespace velmora::sim
