#include "ground/search_cursors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "ground/search_order.h"

namespace velmora::sim {
namespace {

// A search that finds nothing proves the rectangle empty for the rest of the pass only when it
// met every tile of it, its start included: later searches must still find what those turn up.
TEST(SearchCursors, AFruitlessSearchLeavesWhatItDidNotMeetToLaterSearches) {
  const struct {
    const char* what;
    TilePos first_start;
    TilePos taker;  // the one tile that takes an item
    TilePos later_start;
  } cases[] = {
      {"the start of the fruitless search takes an item itself", {5, 5}, {5, 5}, {7, 5}},
      {"the fruitless search starts far outside the rectangle", {15, 5}, {3, 3}, {4, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SearchCursors cursors;
    cursors.begin(10, 10);
    const auto accept = [&](TilePos t) { return t == c.taker; };
    EXPECT_EQ(cursors.nearest(c.first_start, accept), std::nullopt);
    EXPECT_EQ(cursors.nearest(c.later_start, accept), std::optional<TilePos>(c.taker));
    cursors.end();
  }
}

// Room is scarce and scattered, and each tile found takes one item of it, so tiles are turned
// away for good as the pass goes on. Every search, before and after the pass turns to its index,
// must find the tile a walk from scratch finds, on the whole grid, a small map and a thin one.
TEST(SearchCursors, EverySearchFindsWhatAWalkFromScratchFinds) {
  const struct {
    uint32_t w, h;
    uint32_t one_in;  // about one tile in this many has room
  } cases[] = {{MAP_WIDTH, MAP_HEIGHT, 400}, {60, 40, 25}, {3, 200, 30}, {MAP_WIDTH, 9, 100}};
  SearchCursors cursors;  // one for every pass, as the tick keeps one
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " by " << c.h);
    uint64_t s = c.w * 7919ull + c.h;
    const auto draw = [&](uint32_t n) {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<uint32_t>((s >> 33) % n);
    };
    std::vector<uint8_t> room(GRID_CELLS, 0);
    for (uint32_t y = 0; y < c.h; ++y) {
      for (uint32_t x = 0; x < c.w; ++x) {
        if (draw(c.one_in) == 0) room[tile_index(x, y)] = static_cast<uint8_t>(1 + draw(3));
      }
    }
    const auto accept = [&](TilePos t) { return room[tile_index(t.x, t.y)] > 0; };
    cursors.begin(c.w, c.h);
    bool found_any = false;
    for (int i = 0; i < 600; ++i) {
      // Starts gather on a few tiles, as crowds do, with some anywhere; corners are among them.
      const TilePos start =
          i % 3 == 0   ? TilePos{static_cast<uint16_t>(draw(c.w)), static_cast<uint16_t>(draw(c.h))}
          : i % 3 == 1 ? TilePos{static_cast<uint16_t>(c.w - 1), static_cast<uint16_t>(c.h / 2)}
                       : TilePos{0, static_cast<uint16_t>(draw(2) * (c.h - 1))};
      std::optional<TilePos> expected;
      SearchOrder order(start, c.w, c.h);
      while (const std::optional<TilePos> t = order.next()) {
        if (accept(*t)) {
          expected = t;
          break;
        }
      }
      const std::optional<TilePos> found = cursors.nearest(start, accept);
      ASSERT_EQ(found, expected) << "search " << i << " from " << start.x << "," << start.y;
      if (found) {
        --room[tile_index(found->x, found->y)];
        found_any = true;
      }
    }
    EXPECT_TRUE(cursors.indexed());
    EXPECT_TRUE(found_any);
    cursors.end();
  }
}

}  // namespace
}  // namespace velmora::sim
