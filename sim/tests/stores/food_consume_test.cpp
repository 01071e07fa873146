#include <gtest/gtest.h>

#include "stores/food_store.h"

namespace velmora::sim {
namespace {

// A store holding the given kinds in row order, at tiles (row, 0), ids 0, 1, ...
FoodStore store_of(std::initializer_list<ItemKind> kinds) {
  FoodStore food;
  uint16_t x = 0;
  for (ItemKind k : kinds) food.add(x++, 0, k);
  return food;
}

std::vector<uint32_t> ids_of(const std::vector<ConsumptionRecord>& records) {
  std::vector<uint32_t> ids;
  for (const auto& r : records) ids.push_back(r.id);
  return ids;
}

TEST(FoodConsume, KindOrderFlipsWithProteinFirst) {
  using K = ItemKind;
  const struct {
    bool protein_first;
    std::vector<uint32_t> order;
  } cases[] = {{true, {1, 0, 2}}, {false, {2, 0, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.protein_first);
    FoodStore food = store_of({K::FoodSeed, K::FoodInsect, K::Honeydew});
    EXPECT_EQ(ids_of(food.consume(1000, c.protein_first)), c.order);
  }
}

TEST(FoodConsume, TiesGoByIdWhateverTheRow) {
  FoodStore food = store_of({ItemKind::FoodSeed, ItemKind::FoodSeed, ItemKind::FoodSeed});
  food.id = {9, 3, 5};
  food.next_id = 10;
  const auto records = food.consume(15, false);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (ConsumptionRecord{3, {1, 0}, 10, 0}));
  EXPECT_EQ(records[1], (ConsumptionRecord{5, {2, 0}, 5, 5}));
  EXPECT_EQ(food.id, (std::vector<uint32_t>{9, 5}));
}

TEST(FoodConsume, LimitsAndRecords) {
  using K = ItemKind;
  {
    SCOPED_TRACE("a demand of 0 touches nothing");
    FoodStore food = store_of({K::FoodSeed});
    EXPECT_TRUE(food.consume(0, true).empty());
    EXPECT_EQ(food.units[0], 10);
  }
  {
    SCOPED_TRACE("more demand than food: seeds and insects go, honeydew stays at 0");
    FoodStore food = store_of({K::Honeydew, K::FoodSeed, K::FoodInsect, K::Honeydew});
    const auto records = food.consume(1000, true);
    EXPECT_EQ(records,
              (std::vector<ConsumptionRecord>{
                  {2, {2, 0}, 40, 0}, {1, {1, 0}, 10, 0}, {0, {0, 0}, 12, 0}, {3, {3, 0}, 12, 0}}));
    ASSERT_EQ(food.size(), 2u);
    EXPECT_EQ(food.units, (std::vector<uint16_t>{0, 0}));
    SCOPED_TRACE("an empty honeydew item gives no record");
    EXPECT_TRUE(food.consume(50, false).empty());
  }
  {
    SCOPED_TRACE("demand past 65,535 is served in pieces");
    FoodStore food = store_of({K::FoodSeed, K::FoodSeed});
    food.units = {65535, 65535};
    const auto records = food.consume(70000, false);
    EXPECT_EQ(records,
              (std::vector<ConsumptionRecord>{{0, {0, 0}, 65535, 0}, {1, {1, 0}, 4465, 61070}}));
  }
  {
    SCOPED_TRACE("an id column of the wrong length is renumbered first");
    FoodStore food = store_of({K::FoodInsect, K::FoodSeed});
    food.id = {44};
    EXPECT_EQ(ids_of(food.consume(5, true)), (std::vector<uint32_t>{0}));
    EXPECT_EQ(food.units[0], 35);
  }
}

}  // namespace
}  // namespace velmora::sim
