/*
 * Checks that SearchOrder hands out tiles in the same sequence in which nearest_tile meets them.
 * Two helpers each turn a start and a map size into a list: one records what a real breadth-first
 * search offers its predicate, the other drains the order. The tests compare whole lists, so a
 * missing, extra, repeated or swapped tile fails, first from chosen starts and then over small
 * maps.
 */
#include "ground/search_order.h"

#include <gtest/gtest.h>

#include <vector>

#include "ground/search_scratch.h"
#include "ground/standable_search.h"

namespace velmora::sim {
namespace {

// Every tile the breadth-first search meets from `start`, in the order it meets them.
std::vector<TilePos> met_by_search(TilePos start, uint32_t w, uint32_t h, SearchScratch& scratch) {
  std::vector<TilePos> met;
  // Refusing every tile keeps the search going until it runs out, so the list holds all it can
  // meet. The start is never offered, so the order must leave it out too.
  const auto refuse = [&](TilePos t) {
    met.push_back(t);
    return false;
  };
  EXPECT_FALSE(nearest_tile(start, w, h, UP_LEFT_RIGHT_DOWN, refuse, scratch));
  return met;
}

std::vector<TilePos> met_by_order(TilePos start, uint32_t w, uint32_t h) {
  std::vector<TilePos> met;
  SearchOrder order(start, w, h);
  while (const auto t = order.next()) met.push_back(*t);
  EXPECT_FALSE(order.next());  // and stays done
  return met;
}

TEST(SearchOrder, MeetsTheTilesAsTheBreadthFirstSearchDoes) {
  const uint16_t right = MAP_WIDTH - 1, bottom = MAP_HEIGHT - 1;
  const struct {
    const char* what;
    TilePos start;
    uint32_t w, h;
  } cases[] = {
      {"the middle of the grid", {277, 150}, MAP_WIDTH, MAP_HEIGHT},
      {"the top left corner", {0, 0}, MAP_WIDTH, MAP_HEIGHT},
      {"the bottom right corner", {right, bottom}, MAP_WIDTH, MAP_HEIGHT},
      {"the top edge", {300, 0}, MAP_WIDTH, MAP_HEIGHT},
      {"the left edge", {0, 200}, MAP_WIDTH, MAP_HEIGHT},
      {"near a corner", {2, 309}, MAP_WIDTH, MAP_HEIGHT},
      {"a map wider than the grid", {500, 10}, 60'000, 60'000},
      {"a narrow live map", {3, 100}, 7, MAP_HEIGHT},
      {"a flat live map", {300, 1}, MAP_WIDTH, 3},
      {"a live map of one tile", {0, 0}, 1, 1},
      {"no live map", {0, 0}, 0, MAP_HEIGHT},
      {"just right of the live map", {61, 20}, 61, 30},
      {"just below the live map", {40, 30}, 61, 30},
      {"diagonally past the live map", {61, 30}, 61, 30},
      {"two tiles right of the live map", {62, 20}, 61, 30},
      {"just right of the grid", {MAP_WIDTH, 20}, MAP_WIDTH, MAP_HEIGHT},
      {"just below the grid", {20, MAP_HEIGHT}, 60'000, 60'000},
      {"far off the grid", {60'000, 60'000}, 60'000, 60'000},
  };
  // One scratch serves every case, so marks left behind by one search would spoil the list of the
  // next.
  SearchScratch scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(met_by_order(c.start, c.w, c.h), met_by_search(c.start, c.w, c.h, scratch));
  }
}

TEST(SearchOrder, MeetsTheTilesAsTheBreadthFirstSearchDoesFromEveryStartOfSmallMaps) {
  SearchScratch scratch;
  for (uint32_t w = 0; w <= 6; ++w) {
    for (uint32_t h = 0; h <= 5; ++h) {
      // Starts run past the edge: with w = 6, x = 6 is one step outside the map and x = 7 is two.
      for (uint16_t x = 0; x <= w + 1; ++x) {
        for (uint16_t y = 0; y <= h + 1; ++y) {
          SCOPED_TRACE(testing::Message() << w << "x" << h << " from (" << x << ", " << y << ")");
          ASSERT_EQ(met_by_order({x, y}, w, h), met_by_search({x, y}, w, h, scratch));
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmora::sim
