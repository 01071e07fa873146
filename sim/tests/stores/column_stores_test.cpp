// The id rules every entity store shares, checked on each of them: a column list that grows a
// store must not change how ids are handed out or repaired.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "stores/alate_store.h"
#include "stores/brood_store.h"
#include "stores/corpse_store.h"
#include "stores/food_store.h"
#include "stores/predator_store.h"

namespace velmora::sim {
namespace {

// One row, with arguments that play no part in the id rules.
void add_row(BroodStore& s) { s.add(1, 1, false, false, 0.5f, 0, 9); }
void add_row(CorpseStore& s) { s.add(1, 1, 2); }
void add_row(FoodStore& s) { s.add(1, 1, ItemKind::FoodSeed); }
void add_row(AlateStore& s) { s.add(1, 1, AlateCaste::Male, 0.5f, 0); }
void add_row(PredatorStore& s) { s.add(1, 1, PredatorKind::GroundBeetle); }

struct StoreName {
  template <typename T>
  static std::string GetName(int) {
    if constexpr (std::is_same_v<T, BroodStore>) return "Brood";
    if constexpr (std::is_same_v<T, CorpseStore>) return "Corpse";
    if constexpr (std::is_same_v<T, FoodStore>) return "Food";
    if constexpr (std::is_same_v<T, AlateStore>) return "Alate";
    if constexpr (std::is_same_v<T, PredatorStore>) return "Predator";
    return "Other";
  }
};

template <typename Store>
class EntityStore : public testing::Test {};
using EveryStore = testing::Types<BroodStore, CorpseStore, FoodStore, AlateStore, PredatorStore>;
TYPED_TEST_SUITE(EntityStore, EveryStore, StoreName);

TYPED_TEST(EntityStore, IdsCountUpAndTheCounterStopsAtItsMaximum) {
  TypeParam store;
  for (int i = 0; i < 3; ++i) add_row(store);
  EXPECT_EQ(store.id, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(store.next_id, 3u);
  EXPECT_TRUE(store.has_equal_columns());

  store.next_id = UINT32_MAX;
  add_row(store);
  add_row(store);
  EXPECT_EQ(store.id, (std::vector<uint32_t>{0, 1, 2, UINT32_MAX, UINT32_MAX}));
  EXPECT_EQ(store.next_id, UINT32_MAX);

  store.clear();
  EXPECT_EQ(store.size(), 0u);
  EXPECT_TRUE(store.has_equal_columns());
}

// The stores whose add repairs the columns first (predators come only from the site's own
// spawns and a checked load).
template <typename Store>
class RepairingStore : public testing::Test {};
using RepairingStores = testing::Types<BroodStore, CorpseStore, FoodStore, AlateStore>;
TYPED_TEST_SUITE(RepairingStore, RepairingStores, StoreName);

TYPED_TEST(RepairingStore, AnIdColumnOfTheWrongLengthIsRenumberedOnAdd) {
  const struct {
    const char* what;
    std::vector<uint32_t> ids;
    std::vector<uint32_t> after;
    uint32_t next_after;
  } cases[] = {
      {"short", {40}, {0, 1, 2, 3}, 4},
      {"empty", {}, {0, 1, 2, 3}, 4},
      {"long", {40, 41, 42, 43, 44}, {0, 1, 2, 3}, 4},
      {"right length is kept", {40, 41, 42}, {40, 41, 42, 50}, 51},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TypeParam store;
    for (int i = 0; i < 3; ++i) add_row(store);
    store.id = c.ids;
    store.next_id = 50;
    add_row(store);
    EXPECT_EQ(store.id, c.after);
    EXPECT_EQ(store.next_id, c.next_after);
    EXPECT_TRUE(store.has_equal_columns());
  }
}

}  // namespace
}  // namespace velmora::sim
