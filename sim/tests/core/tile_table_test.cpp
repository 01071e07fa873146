#include "core/tile_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/allocation_counter.h"

namespace velmora::sim {
namespace {

// The n-th grid tile in storage order.
TilePos nth_tile(size_t n) {
  return TilePos{static_cast<uint16_t>(n % MAP_WIDTH), static_cast<uint16_t>(n / MAP_WIDTH)};
}

// Below, at and past the room of the reset list: each size must clear back to all zeros, and a
// table that has been written once allocates nothing more whatever is written after.
TEST(TileTable, ClearsEveryWrittenTileAndAllocatesOnlyOnce) {
  TileTable table;
  table.at(nth_tile(0)) = 1;
  table.clear();
  const size_t room = TileTable::TOUCHED_ROOM;
  for (size_t written : {size_t{1}, room - 1, room, room + 1, 3 * room}) {
    SCOPED_TRACE(written);
    {
      ::velmora::test::AllocationCounter counter;
      // Every third tile twice over, and each tile written back to 0 once and raised again, so
      // that repeats and rewrites from 0 are noted too.
      for (size_t k = 0; k < written; ++k) {
        uint32_t& v = table.at(nth_tile(3 * k));
        v += 2;
        v = 0;
        table.at(nth_tile(3 * k)) += static_cast<uint32_t>(k % 7 + 1);
      }
      table.clear();
      EXPECT_EQ(counter.bytes(), 0u);
    }
    size_t nonzero = 0;
    for (size_t n = 0; n < GRID_CELLS; ++n)
      if (table.get(nth_tile(n)) != 0) ++nonzero;
    EXPECT_EQ(nonzero, 0u);
  }
}

TEST(TileTable, KeepsTilesOffTheGridApart) {
  TileTable table;
  const TilePos off{static_cast<uint16_t>(MAP_WIDTH + 3), 2};
  table.at(off) = 5;
  table.at(TilePos{3, 2}) = 7;
  EXPECT_EQ(table.get(off), 5u);
  EXPECT_EQ(table.get(TilePos{3, 2}), 7u);
  table.clear();
  EXPECT_EQ(table.get(off), 0u);
  EXPECT_EQ(table.get(TilePos{3, 2}), 0u);
}

}  // namespace
}  // namespace velmora::sim
