#pragma once
// The tiles of a rectangle that may still take an item in a pass of nearest-tile searches, for
// the searches that come after many long ones: a search from scratch walks every tile between
// its start and the nearest room, however few of them have room, while the index answers from
// the tiles with room alone.
//
// It keeps a bit per tile, in blocks of 8 by 8 tiles, and a bit per block that has any, in groups
// of 8 by 8 blocks. A search takes, of the marked tiles, the first that SearchOrder would meet:
// the fewest steps from the start, then the earliest place in that ring (see ring_place). It then
// asks the tile again, since marks are taken when the index is built: a tile that has lost its
// room since is unmarked and the search goes on. That gives the search order's answer only while
// a tile turned away stays turned away for the rest of the pass, as SearchCursors requires.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "core/tiles.h"

namespace velmora::sim {

class RoomIndex {
 public:
  // Marks every tile of the rectangle 0..w-1 by 0..h-1 (cut to the grid) that `accept` takes.
  template <typename Accept>
  void build(uint32_t w, uint32_t h, Accept& accept) {
    if (blocks_.size() != BLOCKS) blocks_.assign(BLOCKS, 0);
    const uint32_t rw = std::min(w, MAP_WIDTH), rh = std::min(h, MAP_HEIGHT);
    for (uint32_t y = 0; y < rh; ++y) {
      for (uint32_t x = 0; x < rw; ++x) {
        const TilePos t{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
        if (accept(t)) mark(t);
      }
    }
  }

  // The first tile after `start` (inside the rectangle) in its search order that `accept` takes,
  // given that it takes no tile it turned away before, nor one the index was built without.
  template <typename Accept>
  std::optional<TilePos> nearest(TilePos start, Accept& accept) {
    while (const std::optional<TilePos> t = first_marked(start)) {
      if (accept(*t)) return t;
      unmark(*t);
    }
    return std::nullopt;
  }

  // Unmarks every tile; the storage stays.
  void clear() {
    std::fill(blocks_.begin(), blocks_.end(), 0);
    groups_.fill(0);
  }

 private:
  static constexpr uint32_t SIDE = 8;  // tiles a block, and blocks a group, on a side
  static constexpr uint32_t BLOCKS_X = (MAP_WIDTH + SIDE - 1) / SIDE;
  static constexpr uint32_t BLOCKS_Y = (MAP_HEIGHT + SIDE - 1) / SIDE;
  static constexpr uint32_t BLOCKS = BLOCKS_X * BLOCKS_Y;
  static constexpr uint32_t GROUPS_X = (BLOCKS_X + SIDE - 1) / SIDE;
  static constexpr uint32_t GROUPS_Y = (BLOCKS_Y + SIDE - 1) / SIDE;
  static constexpr uint32_t GROUPS = GROUPS_X * GROUPS_Y;

  // Where a search meets a tile: its ring, the steps from the start, then its place in the ring.
  struct Place {
    uint32_t ring = UINT32_MAX;
    uint32_t index = UINT32_MAX;
    auto operator<=>(const Place&) const = default;
  };

  // The place in ring d = |dx| + |dy| (d >= 1) of the tile at that offset from the start, in the
  // order SearchOrder meets the ring: straight up, the upper half row by row left before right,
  // the lower left side, the lower right side, straight down.
  static Place ring_place(int32_t dx, int32_t dy) {
    const auto d = static_cast<uint32_t>(std::abs(dx) + std::abs(dy));
    const auto id = static_cast<int32_t>(d);
    if (dy == -id) return {d, 0};
    if (dy < 0) {
      const auto k = static_cast<uint32_t>(id + dy);
      return {d, dx < 0 ? 2 * k - 1 : 2 * k};
    }
    if (dy == id) return {d, 4 * d - 1};
    const auto j = static_cast<uint32_t>(dy);
    return {d, dx < 0 ? 2 * d - 1 + j : 3 * d - 1 + j};
  }

  // The fewest steps from `start` to a tile of the square of `side` tiles at (x0, y0).
  static uint32_t steps_to(TilePos start, uint32_t x0, uint32_t y0, uint32_t side) {
    const auto past = [](uint32_t s, uint32_t lo, uint32_t hi) {
      return s < lo ? lo - s : s > hi ? s - hi : 0;
    };
    return past(start.x, x0, x0 + side - 1) + past(start.y, y0, y0 + side - 1);
  }

  void mark(TilePos t) {
    const uint32_t bx = t.x / SIDE, by = t.y / SIDE;
    blocks_[by * BLOCKS_X + bx] |= uint64_t{1} << ((t.y % SIDE) * SIDE + t.x % SIDE);
    groups_[(by / SIDE) * GROUPS_X + bx / SIDE] |= uint64_t{1} << ((by % SIDE) * SIDE + bx % SIDE);
  }

  void unmark(TilePos t) {
    const uint32_t bx = t.x / SIDE, by = t.y / SIDE;
    uint64_t& block = blocks_[by * BLOCKS_X + bx];
    block &= ~(uint64_t{1} << ((t.y % SIDE) * SIDE + t.x % SIDE));
    if (block == 0) {
      groups_[(by / SIDE) * GROUPS_X + bx / SIDE] &=
          ~(uint64_t{1} << ((by % SIDE) * SIDE + bx % SIDE));
    }
  }

  // The marked tile other than `start` that the search from `start` meets first. Groups, then
  // blocks, are taken nearest first, and passed once they lie farther than the best tile found.
  std::optional<TilePos> first_marked(TilePos start) const {
    std::array<std::pair<uint32_t, uint32_t>, GROUPS> near_groups;  // (steps, group)
    size_t group_count = 0;
    for (uint32_t g = 0; g < GROUPS; ++g) {
      if (groups_[g] == 0) continue;
      const uint32_t x0 = (g % GROUPS_X) * SIDE * SIDE, y0 = (g / GROUPS_X) * SIDE * SIDE;
      near_groups[group_count++] = {steps_to(start, x0, y0, SIDE * SIDE), g};
    }
    std::sort(near_groups.begin(), near_groups.begin() + group_count);

    Place best;
    TilePos found{};
    for (size_t gi = 0; gi < group_count && near_groups[gi].first <= best.ring; ++gi) {
      const uint32_t g = near_groups[gi].second;
      std::array<std::pair<uint32_t, uint32_t>, SIDE * SIDE> near_blocks;  // (steps, block)
      size_t block_count = 0;
      for (uint64_t bits = groups_[g]; bits != 0; bits &= bits - 1) {
        const auto bit = static_cast<uint32_t>(std::countr_zero(bits));
        const uint32_t bx = (g % GROUPS_X) * SIDE + bit % SIDE;
        const uint32_t by = (g / GROUPS_X) * SIDE + bit / SIDE;
        const uint32_t steps = steps_to(start, bx * SIDE, by * SIDE, SIDE);
        if (steps <= best.ring) near_blocks[block_count++] = {steps, by * BLOCKS_X + bx};
      }
      std::sort(near_blocks.begin(), near_blocks.begin() + block_count);
      for (size_t bi = 0; bi < block_count && near_blocks[bi].first <= best.ring; ++bi) {
        const uint32_t b = near_blocks[bi].second;
        const uint32_t x0 = (b % BLOCKS_X) * SIDE, y0 = (b / BLOCKS_X) * SIDE;
        for (uint64_t bits = blocks_[b]; bits != 0; bits &= bits - 1) {
          const auto bit = static_cast<uint32_t>(std::countr_zero(bits));
          const TilePos t{static_cast<uint16_t>(x0 + bit % SIDE),
                          static_cast<uint16_t>(y0 + bit / SIDE)};
          if (t == start) continue;
          const Place p = ring_place(int32_t{t.x} - start.x, int32_t{t.y} - start.y);
          if (p < best) {
            best = p;
            found = t;
          }
        }
      }
    }
    if (best.ring == UINT32_MAX) return std::nullopt;
    return found;
  }

  std::vector<uint64_t> blocks_;           // per block, a bit per marked tile, row by row
  std::array<uint64_t, GROUPS> groups_{};  // per group, a bit per block with a marked tile
};

}  // namespace velmora::sim
