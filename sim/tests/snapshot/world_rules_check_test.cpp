#include "snapshot/world_rules_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ecosystem/construction.h"
#include "snapshot/snapshot.h"
#include "snapshot/snapshot_world.h"
#include "support/snapshot_fields.h"

namespace velmora::sim {
namespace {

using velmora::test::Bytes;
using velmora::test::field_bytes;
using velmora::test::join;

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

// Appends a copy of a store's first row to each of its columns.
template <class... Column>
void first_row_again(Column&... columns) {
  (columns.push_back(columns.front()), ...);
}

uint32_t largest(const std::vector<uint32_t>& ids) {
  return *std::max_element(ids.begin(), ids.end());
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
      // A third row with the first's id: the id column itself refuses only one repeated at once.
      {"alate id repeated",
       [](SaveSnapshot& s) {
         first_row_again(s.alate_position, s.alate_id, s.alate_caste, s.alate_boldness,
                         s.alate_lineage);
       }},
      {"food id repeated",
       [](SaveSnapshot& s) {
         first_row_again(s.food_id, s.food_tile, s.food_kind, s.food_units, s.food_claimant);
       }},
      {"corpse id repeated",
       [](SaveSnapshot& s) {
         first_row_again(s.corpse_id, s.corpse_tile, s.corpse_age, s.corpse_deposited,
                         s.corpse_origin);
       }},
      {"predator count",
       [](SaveSnapshot& s) {
         s.predator_tile.push_back(s.predator_tile[0]);
         s.predator_id.push_back(s.predator_id[0] + 1);
         s.predator_age.push_back(0);
         s.predator_hp.push_back(4);
         s.predator_kind.push_back(PredatorKind::GroundBeetle);
       }},
      // Each counter at the largest id of its store, which it would hand out again.
      {"ant id counter", [](SaveSnapshot& s) { s.ant_next_id = largest(s.ant_id); }},
      {"brood id counter", [](SaveSnapshot& s) { s.brood_next_id = largest(s.brood_id); }},
      {"alate id counter", [](SaveSnapshot& s) { s.alate_next_id = largest(s.alate_id); }},
      {"food id counter", [](SaveSnapshot& s) { s.food_next_id = largest(s.food_id); }},
      {"corpse id counter", [](SaveSnapshot& s) { s.corpse_next_id = largest(s.corpse_id); }},
      {"predator id counter", [](SaveSnapshot& s) { s.predator_next_id = largest(s.predator_id); }},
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

// A counter must lie past every id of its store; one that has stopped at the top lies past all.
TEST(WorldRules, AnIdCounterLiesPastItsStoresIds) {
  const struct {
    uint32_t next_id;
    bool loads;
  } cases[] = {{5, false}, {6, false}, {7, true}, {1000, true}, {UINT32_MAX, true}};
  SaveSnapshot base = two_of_each();
  base.food_id = {5, 6};
  base.food_tile.resize(2);
  base.food_kind.resize(2);
  base.food_units.resize(2);
  base.food_claimant.resize(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next_id);
    SaveSnapshot s = base;
    s.food_next_id = c.next_id;
    const auto got = load(s);
    if (c.loads) {
      EXPECT_TRUE(got.has_value()) << got.error();
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), "save body shape mismatch: food id counter");
    }
  }
}

// Ants and brood, each within its own bound, together at the ant bound and one past it.
TEST(WorldRules, AntsAndBroodTogetherStopAtTheAntBound) {
  for (const size_t over : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(over);
    World w = default_world(3, 1);
    const size_t target = max_colony_ants() + over;
    while (w.ants.size() + w.brood.size() < target) {
      w.ants.spawn(2200.0f, 330.0f, AntRole::Nurse, BehaviourState::Idle, 0, 1000,
                   {0.5f, 0, w.colony_id});
    }
    ASSERT_LE(w.ants.size(), max_colony_ants());
    const auto got = load(SaveSnapshot::from_world(w));
    if (over == 0) {
      EXPECT_TRUE(got.has_value()) << got.error();
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), "save body shape mismatch: colony population");
    }
  }
}

// A snapshot whose leading column of a store, value `value` of the record, claims `rows` rows.
// Written field by field, since the record's own encoder will not write a store past its bound.
Bytes claiming(const SaveSnapshot& record, size_t value, Bytes column) {
  std::vector<Bytes> fields = field_bytes(record);
  fields[value - 1] = std::move(column);
  Bytes bytes(SNAPSHOT_MAGIC.begin(), SNAPSHOT_MAGIC.end());
  for (size_t i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(SNAPSHOT_VERSION >> (8 * i)));
  const Bytes body = join(fields);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// A store claiming more rows than a colony can raise, or a site far more predators than may be
// present at once, is refused as its count is read; one at the bound gets past the count, to fail
// only because its other columns are shorter.
TEST(WorldRules, StoreCountsStopAtTheBound) {
  constexpr size_t ANT_POSITIONS = 14;
  constexpr size_t BROOD_IDS = 74;
  constexpr size_t PREDATOR_TILES = 98;
  const std::string over = "save body decode failed: A value could not be deserialized";
  const auto ants = [](size_t n) { return to_compact_bytes(std::vector<Vec2f>(n)); };
  const auto brood = [](size_t n) { return to_compact_bytes(std::vector<uint32_t>(n)); };
  const auto predators = [](size_t n) { return to_compact_bytes(std::vector<TilePos>(n)); };
  const struct {
    size_t value;
    size_t rows;
    std::string error;
    Bytes (*column)(size_t);
  } cases[] = {
      {ANT_POSITIONS, max_colony_ants() + 1, over, ants},
      {ANT_POSITIONS, max_colony_ants(), "save body shape mismatch: ant store", ants},
      {BROOD_IDS, max_colony_brood() + 1, over, brood},
      {BROOD_IDS, max_colony_brood(), "save body shape mismatch: brood store", brood},
      {PREDATOR_TILES, MAX_SAVED_PREDATORS + 1, over, predators},
      {PREDATOR_TILES, MAX_SAVED_PREDATORS, "save body shape mismatch: predator store", predators},
  };
  const SaveSnapshot base = two_of_each();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value << ", " << c.rows << " rows");
    const auto got = decode_save_snapshot(claiming(base, c.value, c.column(c.rows)));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), c.error);
  }
}

// No rule bounds a colony's placed upgrades, its alates, the site's food and corpses or the tile
// commands waiting for the next tick, so each is weighed against the load's budget, at what the
// load builds from it, as its count is read: a count the budget cannot cover is refused there,
// before any element, however few bytes back it.
TEST(WorldRules, ItemListsAreWeighedAsTheirCountsAreRead) {
  constexpr size_t FOOD_IDS = 65;
  constexpr size_t CORPSE_IDS = 92;
  constexpr size_t PLACED_UPGRADES = 122;
  constexpr size_t ALATE_POSITIONS = 123;
  constexpr size_t PENDING_TILE_COMMANDS = 170;
  constexpr uint64_t BUDGET = uint64_t{1} << 30;
  const uint64_t over = BUDGET / ITEM_LOAD_BYTES + 1;
  const SaveSnapshot base = two_of_each();
  for (const size_t value :
       {FOOD_IDS, CORPSE_IDS, PLACED_UPGRADES, ALATE_POSITIONS, PENDING_TILE_COMMANDS}) {
    // The count alone, with no elements: one within the budget goes on to read what follows as
    // its elements, and fails somewhere there; one past it fails at the count.
    for (const uint64_t rows : {uint64_t{1000}, over}) {
      SCOPED_TRACE(testing::Message() << "value " << value << ", " << rows << " rows");
      CompactWriter count;
      count.write_length(rows);
      DecodeBudget budget(BUDGET);
      const DecodeBudget::Scope in_force(budget);
      const auto got = decode_save_snapshot(claiming(base, value, count.bytes()));
      ASSERT_FALSE(got.has_value());
      if (rows == over) {
        EXPECT_TRUE(budget.exhausted());
        EXPECT_EQ(got.error(), "save body decode failed: " +
                                   std::string(describe(EncodingError::DecodeRejected)));
      } else {
        EXPECT_FALSE(budget.exhausted());
        EXPECT_GE(budget.charged(), rows * ITEM_LOAD_BYTES);
      }
    }
  }
}

}  // namespace
}  // namespace velmora::sim
