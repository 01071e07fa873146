#include "ground/search_cursors.h"

#include <gtest/gtest.h>

#include <optional>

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

}  // namespace
}  // namespace velmora::sim
