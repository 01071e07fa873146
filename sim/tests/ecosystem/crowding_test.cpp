/*
 * Checks that relieve_site_crowding thins out tiles holding more than eight brood items or three
 * food items. Brood is counted per tile over all colonies together, while food belongs to the
 * shared site. Small hand-made stacks pin down which rows move and where they go. Large stacks are
 * then run through both the real pass and a reference version, starting from equal copies, and the
 * resulting tables must agree row by row.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ecosystem/ecosystem.h"
#include "long_tests.h"
#include "support/crowding_reference.h"
#include "support/stacked_tables.h"
#include "support/test_ecosystem.h"
#include "support/test_world.h"

namespace velmora::sim {
namespace {

using M = TileMaterial;

// Appends the items one after another without looking at the limit, so a tile can be overfilled on
// purpose. Row order is the order of the calls, and that decides which items are moved first.
void brood_on(Colony& c, TilePos t, int count) {
  for (int i = 0; i < count; ++i) c.brood.add(t.x, t.y, false, false, 0.5f, 1, c.colony_id);
}

// Sums over every colony because the limit of eight applies to the tile, not to each colony's
// share of it.
size_t brood_left_on(const Ecosystem& eco, TilePos t) {
  size_t n = 0;
  for (const Colony& c : eco.colonies) {
    for (const TilePos& b : c.brood.tile) n += b == t;
  }
  return n;
}

// Brood lies in a chamber dug at (100..102, 50) in the banded ground, food on the surface row 7.
TEST(SiteCrowding, BroodCountedOverAllColonies) {
  const TilePos at{101, 50};
  const struct {
    const char* what;
    int first, second;  // items of colonies 1 and 2 on the tile
    size_t stay;
    std::vector<TilePos> moved_first, moved_second;  // where each colony's moved items went
  } cases[] = {
      {"nine of two colonies: the first examined moves", 5, 4, 8, {{100, 50}}, {}},
      {"eight stay", 5, 3, 8, {}, {}},
      {"crowded only by the other colony", 1, 8, 8, {{100, 50}}, {}},
  };
  // With 5 and 4 items the tile holds nine, one too many, and the first row of colony 1 leaves.
  // With 1 and 8 it is again colony 1 that gives way, though it has a single item there: colonies
  // are examined in list order and the count includes the other's brood.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ecosystem eco =
        TestEcosystem(TestWorld::layered().fill(100, 50, 3, 1, M::Chamber)).colony(2, 300).build();
    brood_on(eco.colonies[0], at, c.first);
    brood_on(eco.colonies[1], at, c.second);
    relieve_site_crowding(eco);
    EXPECT_EQ(brood_left_on(eco, at), c.stay);
    // Collects the tiles of one colony's moved items in row order, so the check covers the
    // destination and the owner as well as the number.
    const auto elsewhere = [&](const Colony& col) {
      std::vector<TilePos> out;
      for (const TilePos& b : col.brood.tile)
        if (b != at) out.push_back(b);
      return out;
    };
    EXPECT_EQ(elsewhere(eco.colonies[0]), c.moved_first);
    EXPECT_EQ(elsewhere(eco.colonies[1]), c.moved_second);
  }
}

TEST(SiteCrowding, FoodBeyondThreeMovesToTheNearestClingingTile) {
  const TilePos at{60, 7};
  const struct {
    const char* what;
    int items;
    std::vector<TilePos> tiles;  // of the items in row order afterwards
  } cases[] = {
      {"three stay", 3, {at, at, at}},
      // Up is open sky with nothing to cling to; left clings to the grass below.
      {"four: the first moves", 4, {{59, 7}, at, at, at}},
      {"five: the first two move", 5, {{59, 7}, {59, 7}, at, at, at}},
  };
  // The count falls as items leave. With five on the tile, row 0 sees five and moves, row 1 sees
  // four and moves, and row 2 sees three and stays. Both moved items fit on (59, 7), which then
  // holds two.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ecosystem eco = TestEcosystem(TestWorld::layered()).build();
    for (int i = 0; i < c.items; ++i) eco.site.food.add(at.x, at.y, ItemKind::FoodSeed);
    relieve_site_crowding(eco);
    EXPECT_EQ(eco.site.food.tile, c.tiles);
  }

  // A pocket of air in rock, the live map ending at its right end: every other tile an item
  // could cling to already holds three, and the search finds no room.
  Ecosystem pocket = TestEcosystem(TestWorld::layered()
                                       .fill(0, 0, MAP_WIDTH, MAP_HEIGHT, M::Stone)
                                       .fill(55, 7, 6, 1, M::Air)
                                       .map_dims(61, 30)
                                       .nest_at(30, 20))
                         .build();
  // The pocket spans columns 55 to 60 and the live map is 61 wide, so column 60 is its last. These
  // four items are added first and therefore occupy rows 0 to 3, which is what the final loop
  // relies on.
  for (int i = 0; i < 4; ++i) pocket.site.food.add(at.x, at.y, ItemKind::FoodSeed);
  for (uint16_t x = 55; x < 60; ++x) {
    for (int i = 0; i < 3; ++i) pocket.site.food.add(x, 7, ItemKind::FoodSeed);
  }
  relieve_site_crowding(pocket);
  // One item too many stays where it is: with no room found, the pass leaves the item in place
  // rather than dropping it or overfilling another tile.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(pocket.site.food.tile[i], at) << i;
}

TEST(SiteCrowding, StackedTablesMoveAsTheReferenceMovesThem) {
  // Both sizes divide evenly by 2, 3, 4 and 6, the divisors used in the cases, so no share is
  // rounded down.
  const size_t rows = velmora::test::long_test_size<size_t>(1'200, 240);
  const TilePos chamber{101, 50};
  const struct {
    const char* what;
    TestWorld ground;
    std::vector<TilePos> food;
    std::vector<TilePos> brood_first, brood_second;
  } cases[] = {
      {"one tall stack of each", TestWorld::layered().fill(100, 50, 3, 1, M::Chamber),
       test::tile_after_tile({{60, 7}}, rows), test::tile_after_tile({chamber}, rows / 2),
       test::tile_after_tile({chamber}, rows / 2)},
      {"adjacent stacks taking turns",
       TestWorld::layered().fill(100, 50, 3, 1, M::Chamber).fill(100, 49, 3, 1, M::Chamber),
       test::taking_turns({{60, 7}, {61, 7}, {62, 7}, {63, 7}}, rows / 4),
       test::taking_turns({{100, 50}, {101, 49}, {102, 50}}, rows / 6),
       test::taking_turns({{101, 50}, {100, 49}}, rows / 4)},
      {"stacks at the edges of the grid and off it",
       TestWorld::layered().fill(0, 50, 3, 1, M::Chamber),
       test::taking_turns({{0, 7}, {MAP_WIDTH - 1, 7}, {MAP_WIDTH + 2, 7}}, rows / 3),
       test::tile_after_tile({{0, 50}}, rows / 2),
       test::tile_after_tile({{0, 50}, {MAP_WIDTH, 50}}, rows / 4)},
      {"a pocket with no room, the live map ending at its right end",
       TestWorld::layered()
           .fill(0, 0, MAP_WIDTH, MAP_HEIGHT, M::Stone)
           .fill(55, 7, 6, 1, M::Air)
           .fill(20, 20, 2, 1, M::Chamber)
           .map_dims(61, 30)
           .nest_at(30, 20),
       test::tile_after_tile({{60, 7}, {61, 7}, {59, 7}}, rows / 3),
       test::tile_after_tile({{20, 20}}, rows / 4), test::tile_after_tile({{21, 20}}, rows / 4)},
  };
  // One scratch for every pass of each side, as the site keeps one.
  reference::ReferenceScratch reference_scratch;
  EcosystemScratch scratch;
  // Columns from MAP_WIDTH upwards lie past the last column, MAP_WIDTH - 1, so the edge case also
  // requires both passes to treat items off the grid alike.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ecosystem actual = TestEcosystem(c.ground).colony(2, 300).build();
    for (const TilePos t : c.food) actual.site.food.add(t.x, t.y, ItemKind::FoodSeed);
    for (const TilePos t : c.brood_first) brood_on(actual.colonies[0], t, 1);
    for (const TilePos t : c.brood_second) brood_on(actual.colonies[1], t, 1);
    // Copied after all items are in and before either pass runs, so both sides start from the same
    // rows in the same order.
    Ecosystem expected = actual;
    reference::relieve_site_crowding_reference(expected, reference_scratch);
    // The scratch is moved in for the pass and taken back afterwards, so each case meets whatever
    // the previous one left in it. State that is not reset between passes would show up as a
    // difference from the reference.
    actual.scratch = std::move(scratch);
    relieve_site_crowding(actual);
    scratch = std::move(actual.scratch);
    // Whole tile columns are compared, which fixes the destination of each row and not merely the
    // number of items per tile.
    ASSERT_EQ(actual.site.food.tile, expected.site.food.tile);
    for (size_t k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      ASSERT_EQ(actual.colonies[k].brood.tile, expected.colonies[k].brood.tile);
    }
  }
}

}  // namespace
}  // namespace velmora::sim
