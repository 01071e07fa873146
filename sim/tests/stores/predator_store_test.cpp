/*
 * Checks the ids and hit points predators start with, and that remove fills the gap with the last
 * row.
 */
#include "stores/predator_store.h"

#include <gtest/gtest.h>

namespace velmora::sim {
namespace {

TEST(PredatorStore, AddAndRemove) {
  PredatorStore predators;
  EXPECT_EQ(predators.add(1, 2, PredatorKind::GroundBeetle), 0u);
  EXPECT_EQ(predators.add(3, 4, PredatorKind::WolfSpider), 1u);
  EXPECT_EQ(predators.add(5, 6, PredatorKind::GreenWoodpecker), 2u);
  EXPECT_EQ(predators.hp, (std::vector<uint32_t>{4, 5, 4}));
  // Row 2 moves into row 0, so the ids read {2, 1} and row 2 no longer exists.
  predators.remove(0);
  EXPECT_EQ(predators.id, (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(predators.kind[0], PredatorKind::GreenWoodpecker);
  EXPECT_TRUE(predators.has_equal_columns());
  EXPECT_DEBUG_DEATH(predators.remove(2), "");
  EXPECT_EQ(predators.size(), 2u);
}

}  // namespace
}  // namespace velmora::sim
