#pragma once
// What the stepping rules ask of each tile, worked out once and kept beside the tiles: whether it
// is open, solid or dug, whether an ant can cling to it, and in which directions an ant standing
// on it can step. An ant's turn and a navigation fill then read a byte where the rules would read
// a dozen tiles.
//
// The mask keeps a copy of the tiles it describes and brings itself up to date by comparing, so
// a tile written behind its back is found at the next sync; only the tiles within two steps of a
// changed one are worked out again. Every answer equals the tile predicates of core/tiles.h over
// the tiles of the last sync.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/tiles.h"

namespace velmora::sim {

class GroundMask {
  // A grid cell that changed material, with the generation the change made.
  struct Change {
    uint64_t generation;
    uint32_t cell;
  };

 public:
  // Per-tile flags. PRESENT: the tile list holds the cell (a short list leaves the rest out).
  static constexpr uint8_t PRESENT = 1;
  static constexpr uint8_t OPEN = 2;
  static constexpr uint8_t SOLID = 4;
  static constexpr uint8_t DUG = 8;  // tunnel or chamber
  static constexpr uint8_t CLINGING = 16;

  // The step directions, one bit each, in walkable-neighbour order: down, up, left, right,
  // down-right, down-left, up-right, up-left.
  static constexpr int32_t STEP_DX[8] = {0, 0, -1, 1, 1, -1, 1, -1};
  static constexpr int32_t STEP_DY[8] = {1, -1, 0, 0, 1, 1, -1, -1};
  // The same steps as differences of grid index.
  static constexpr ptrdiff_t STEP_INDEX[8] = {ptrdiff_t{MAP_WIDTH},
                                              -ptrdiff_t{MAP_WIDTH},
                                              -1,
                                              1,
                                              ptrdiff_t{MAP_WIDTH} + 1,
                                              ptrdiff_t{MAP_WIDTH} - 1,
                                              1 - ptrdiff_t{MAP_WIDTH},
                                              -1 - ptrdiff_t{MAP_WIDTH}};

  // Brings the mask up to `tiles`; true when any tile differed from the last sync. A mask never
  // synced, or synced with a list of another length, is built whole.
  bool sync(Tiles tiles);
  // Writes tile `i` of the full grid and keeps the mask current, for code that changes a tile
  // while others go on reading the mask. `i` must lie inside both.
  void set_tile(std::span<TileMaterial> tiles, size_t i, TileMaterial m);

  // Changes whenever any answer of the mask may have changed, so that work derived from the mask
  // can be kept while the generation stays the same. No two masks share a generation unless one
  // was copied from the other; 0 only before the first sync.
  uint64_t generation() const { return generation_; }
  // Whether the mask describes exactly `tiles`: the same list as its last sync and its own writes
  // since. Compares the whole list, so it serves checks, not hot paths.
  bool describes(Tiles tiles) const {
    return built_ && std::equal(seen_.begin(), seen_.end(), tiles.begin(), tiles.end());
  }

  // A tile's material decides the steps of the tiles within this many tiles of it (and the other
  // answers of fewer).
  static constexpr uint32_t CHANGE_REACH = 2;
  // The mask remembers the grid cells that changed material over its last changes, so that work
  // derived from an earlier generation can be kept where the ground it read did not change. Calls
  // fn(i) for the cell of every change since `generation`, in order, and returns true; returns
  // false, having called nothing, when the mask cannot tell: `generation` was never one of its
  // own, or its changes since reach back further than it remembers.
  template <typename Fn>
  bool for_each_change_since(uint64_t generation, Fn&& fn) const {
    const auto since = changes_since(generation);
    if (!since) return false;
    for (const Change& c : *since) fn(size_t{c.cell});
    return true;
  }
  // Whether the cell of some change since `generation` satisfies pred; true as well when the mask
  // cannot tell, as then no cell may be taken to be unchanged.
  template <typename Pred>
  bool any_change_since(uint64_t generation, Pred&& pred) const {
    const auto since = changes_since(generation);
    return !since || std::any_of(since->begin(), since->end(),
                                 [&](const Change& c) { return pred(size_t{c.cell}); });
  }

  uint8_t flags(size_t i) const { return flags_[i]; }
  // The step directions an ant on tile i can take (bit k: direction k above).
  uint8_t steps(size_t i) const { return steps_[i]; }

  bool is_clinging_standable(uint32_t x, uint32_t y) const {
    return in_grid(x, y) && (flags_[tile_index(x, y)] & CLINGING) != 0;
  }
  bool is_standable(uint32_t x, uint32_t y) const {
    if (!in_grid(x, y)) return false;
    const size_t i = tile_index(x, y);
    return (flags_[i] & OPEN) != 0 && ((flags_[i] & CLINGING) != 0 || steps_[i] != 0);
  }
  // Calls fn(tile, index) for each walkable neighbour of (x, y) in walkable-neighbour order: the
  // same tiles as walkable_neighbours without building the list.
  template <typename Fn>
  void for_each_step(uint32_t x, uint32_t y, Fn&& fn) const {
    if (!in_grid(x, y)) return;
    const size_t i = tile_index(x, y);
    for (uint32_t s = steps_[i]; s != 0; s &= s - 1) {
      const int k = std::countr_zero(s);
      fn(TilePos{static_cast<uint16_t>(static_cast<int32_t>(x) + STEP_DX[k]),
                 static_cast<uint16_t>(static_cast<int32_t>(y) + STEP_DY[k])},
         static_cast<size_t>(static_cast<ptrdiff_t>(i) + STEP_INDEX[k]));
    }
  }
  NeighbourList walkable_neighbours(uint32_t x, uint32_t y) const {
    NeighbourList out;
    if (!in_grid(x, y)) return out;
    for (uint32_t s = steps_[tile_index(x, y)]; s != 0; s &= s - 1) {
      const int k = std::countr_zero(s);
      out.push_back(TilePos{static_cast<uint16_t>(static_cast<int32_t>(x) + STEP_DX[k]),
                            static_cast<uint16_t>(static_cast<int32_t>(y) + STEP_DY[k])});
    }
    return out;
  }

 private:
  void build_all();
  void update_around(uint32_t x, uint32_t y);
  uint8_t material_flags(size_t i) const;
  bool clinging(uint32_t x, uint32_t y) const;
  uint8_t step_bits(uint32_t x, uint32_t y) const;

  void note_change(size_t i);
  std::optional<std::span<const Change>> changes_since(uint64_t generation) const;

  // The tiles of the last sync.
  std::vector<TileMaterial> seen_;
  bool built_ = false;
  uint64_t generation_ = 0;
  // The grid cells changed since generation changes_from_.
  std::vector<Change> changes_;
  uint64_t changes_from_ = 0;
  // Both grid-sized.
  std::vector<uint8_t> flags_;
  std::vector<uint8_t> steps_;
};

}  // namespace velmora::sim
