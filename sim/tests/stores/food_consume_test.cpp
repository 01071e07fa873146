/*
 * Tests which items consume eats, in what order, and what it records for each. The table cases fix
 * the order by kind and id, the amounts and the limits. The random test then runs consume beside
 * consume_by_search on two copies of one store and compares records, ids and units after each
 * round. The reference looks up an item's row by id each time, because removing an emptied item
 * moves another row into its place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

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
  // The ids are seed 0, insect 1 and honeydew 2, and the demand of 1000 exceeds the 62 units held,
  // so each item is eaten and the records show the full order.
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
  // Id 3 in row 1 gives all its 10 units, then id 5 in row 2 gives the remaining 5 and keeps 5; id
  // 9 is never reached although it sits in row 0.
  const auto records = food.consume(15, false);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (ConsumptionRecord{3, {1, 0}, 10, 0}));
  EXPECT_EQ(records[1], (ConsumptionRecord{5, {2, 0}, 5, 5}));
  // Removing row 1 moved id 5 up from row 2, yet its record above still names its own tile (2, 0).
  EXPECT_EQ(food.id, (std::vector<uint32_t>{9, 5}));
}

// The walk as it was first written, finding each item's row by a search of the ids.
std::vector<ConsumptionRecord> consume_by_search(FoodStore& food, uint32_t demand,
                                                 bool protein_first) {
  const auto row_of = [&](uint32_t item) -> std::optional<size_t> {
    const auto it = std::find(food.id.begin(), food.id.end(), item);
    if (it == food.id.end()) return std::nullopt;
    return static_cast<size_t>(it - food.id.begin());
  };
  std::vector<std::pair<int, uint32_t>> order;
  for (size_t r = 0; r < food.size(); ++r) {
    // The rank is negated so that an ascending sort puts the highest rank first while equal ranks
    // still go by the lowest id.
    order.push_back({-static_cast<int>(kind_rank(food.kind[r], protein_first)), food.id[r]});
  }
  std::sort(order.begin(), order.end());
  std::vector<ConsumptionRecord> records;
  for (const auto& [rank, item] : order) {
    if (demand == 0 || food.empty()) break;
    const auto row = row_of(item);
    if (!row) continue;
    // The tile is read before taking, since an emptied item may be removed and its row then holds
    // another item or lies past the end.
    const TilePos where = food.tile[*row];
    // The clamp comes before the cast to 16 bits; without it a demand of 65,536 would become 0 and
    // nothing would be taken.
    const uint16_t taken =
        food.take_units(*row, static_cast<uint16_t>(std::min<uint32_t>(demand, UINT16_MAX)));
    demand -= taken;
    // Honeydew stays in the store at 0 units, so it can come up in the order with nothing to give.
    if (taken == 0) continue;
    // The row is searched again because the item may be gone; a removed item is recorded with 0
    // units left.
    const auto after = row_of(item);
    records.push_back({item, where, taken, after ? food.units[*after] : uint16_t{0}});
  }
  return records;
}

// Over a store of every kind in shuffled rows, eaten again and again, the walk eats what the
// search did, record for record, and leaves the same store.
TEST(FoodConsume, EatsWhatASearchOfTheIdsAte) {
  std::mt19937_64 rng(0xF00D);
  const ItemKind kinds[] = {ItemKind::FoodSeed, ItemKind::FoodInsect, ItemKind::Honeydew};
  FoodStore food;
  for (uint16_t i = 0; i < 600; ++i) {
    food.add(static_cast<uint16_t>(rng() % 500), static_cast<uint16_t>(rng() % 300),
             kinds[rng() % 3]);
    food.units.back() = static_cast<uint16_t>(rng() % 40);
  }
  // Only the ids are shuffled, so they stay distinct but no longer follow the row order.
  std::shuffle(food.id.begin(), food.id.end(), rng);
  FoodStore searched = food;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    // Demand and flag are drawn once per round, so both walks get the same request.
    const auto demand = static_cast<uint32_t>(rng() % 700);
    const bool protein_first = rng() % 2 == 0;
    EXPECT_EQ(food.consume(demand, protein_first),
              consume_by_search(searched, demand, protein_first));
    EXPECT_EQ(food.id, searched.id);
    EXPECT_EQ(food.units, searched.units);
  }
  // Fewer than 600 items shows that some were removed, so the walks were also compared after rows
  // had moved.
  EXPECT_LT(food.size(), 600u);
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
    // The first item gives 65,535, leaving a demand of 4,465, and the second keeps 65,535 - 4,465
    // = 61,070.
    const auto records = food.consume(70000, false);
    EXPECT_EQ(records,
              (std::vector<ConsumptionRecord>{{0, {0, 0}, 65535, 0}, {1, {1, 0}, 4465, 61070}}));
  }
  {
    SCOPED_TRACE("an id column of the wrong length is renumbered first");
    FoodStore food = store_of({K::FoodInsect, K::FoodSeed});
    // One id for two rows is renumbered to 0 and 1, so the insect in row 0 is eaten as id 0 and
    // keeps 40 - 5 = 35 units.
    food.id = {44};
    EXPECT_EQ(ids_of(food.consume(5, true)), (std::vector<uint32_t>{0}));
    EXPECT_EQ(food.units[0], 35);
  }
}

}  // namespace
}  // namespace velmora::sim
