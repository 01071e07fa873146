#pragma once
// The one way items that crowd a tile are spread: every item beyond a tile's room moves, one at a
// time in walk order, to the nearest tile that has room. Ants and brood, on one colony's tick and
// across a shared site's colonies, all go through it, so they cannot drift apart in their search
// order, their count or their tie-breaks. What differs between the callers is stated by the
// caller: how many items a tile keeps, which of a crowded tile's items stay, and whether water
// counts as room (the dry check reads the ground's flood list; an empty list floods nothing).

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/tile_table.h"
#include "core/tiles.h"
#include "fatal.h"
#include "ground/ground_mask.h"
#include "ground/relief_scratch.h"
#include "ground/search_cursors.h"
#include "numeric.h"

namespace velmora::sim {

// The map and flood state the reliefs read. A cell past the end of the flood list is dry, so an
// empty list makes every tile dry.
struct ReliefGround {
  Tiles tiles;
  std::span<const uint8_t> flood_flags;
  uint16_t map_width = 0;
  uint16_t map_height = 0;
  // A ground mask that describes exactly these tiles, for a caller that has one: whether a tile
  // is standable is then read from it rather than worked out from the tiles around it.
  const GroundMask* mask = nullptr;

  bool standable(uint32_t x, uint32_t y) const {
    return mask != nullptr ? mask->is_standable(x, y) : is_standable(tiles, x, y);
  }

  bool flooded(uint32_t x, uint32_t y) const {
    const uint64_t i = uint64_t{y} * MAP_WIDTH + x;
    return i < flood_flags.size() && flood_flags[i] != 0;
  }
};

// Which items of a crowded tile stay on it.
enum class SurplusKeeps : uint8_t {
  // The first items the walk meets keep the tile. A tile's count is the items met on it so far
  // and the items moved there, so an item met later on a tile filled by moves moves on too.
  FirstMet,
  // Every item is counted before any moves, so a tile's count includes the items the walk has
  // yet to meet, and an item moves while the others on its tile fill the room: the last items
  // met stay. When no tile holds more than its room, nothing moves.
  LastMet,
};

struct SurplusRule {
  uint32_t room = 0;  // items a tile keeps
  SurplusKeeps keeps = SurplusKeeps::FirstMet;
};

// Items that lie on a tile (brood): a move rewrites the tile.
struct TileCrowd {
  std::span<TilePos> tiles;

  size_t size() const { return tiles.size(); }
  TilePos tile(size_t i) const { return tiles[i]; }
  void move(size_t i, TilePos to) { tiles[i] = to; }
};

// Ants, which stand at a position: a moved ant stands at the centre of its new tile, position
// and previous position alike. Rows past the shorter column are not walked.
struct PositionCrowd {
  std::span<Vec2f> position;
  std::span<Vec2f> previous_position;

  size_t size() const { return std::min(position.size(), previous_position.size()); }
  TilePos tile(size_t i) const { return tile_of(position[i]); }
  void move(size_t i, TilePos to) {
    position[i] = tile_centre(to.x, to.y);
    previous_position[i] = position[i];
  }
};

// Whether tile n of the live map can take an item: open, accepted by `has_room`, standable and
// dry. The checks are free of side effects, so their order decides nothing but the cost: the room
// is a table read, and most tiles a search passes through are solid, which a standable tile never
// is.
template <typename HasRoom>
bool takes_item(const ReliefGround& ground, TilePos n, HasRoom& has_room) {
  const size_t i = tile_index(n.x, n.y);
  if (i >= ground.tiles.size() || !is_open(ground.tiles[i])) return false;
  return has_room(n) && ground.standable(n.x, n.y) && !ground.flooded(n.x, n.y);
}

// The nearest tile of the live map, breadth first from `start` in the order up, left, right,
// down through any material, that takes an item (see takes_item). The cursors must have begun a
// pass over the ground's map, and `has_room` must never take back a refusal in it (see
// SearchCursors).
template <typename HasRoom>
std::optional<TilePos> nearest_tile_with_room(const ReliefGround& ground, TilePos start,
                                              SearchCursors& cursors, HasRoom has_room) {
  return cursors.nearest(start, [&](TilePos n) { return takes_item(ground, n, has_room); });
}

namespace surplus_detail {

// FirstMet: counts grow as the walk goes, never past the room, so a byte per grid tile holds
// them and a crowd is counted with few cache lines touched. Every count is left on a tile where a
// walked item stands (an item that cannot move stands on a full tile), so walking the items
// again clears them.
template <typename ForEachCrowd>
void move_surplus_first_met(const ReliefGround& ground, uint32_t room, ReliefScratch& scratch,
                            ForEachCrowd& for_each_crowd) {
  if (room >= UINT8_MAX) fatal("a first-met surplus rule keeps fewer than 255 items a tile");
  std::vector<uint8_t>& on_tile = scratch.items_per_tile;
  if (on_tile.size() != GRID_CELLS) on_tile.assign(GRID_CELLS, 0);
  // Tiles off the grid, which no valid world has, go to the table.
  TileTable& off_grid = scratch.counts;
  auto count_at = [&](TilePos t) -> uint32_t {
    return in_grid(t.x, t.y) ? on_tile[tile_index(t.x, t.y)] : off_grid.get(t);
  };
  auto add_at = [&](TilePos t) {
    if (in_grid(t.x, t.y)) {
      ++on_tile[tile_index(t.x, t.y)];
    } else {
      off_grid.at(t) += 1;
    }
  };
  auto has_room = [&](TilePos c) { return count_at(c) < room; };
  // Counts only rise in this pass and the ground does not change, so a tile once turned away
  // stays turned away, and each search goes on from where the last one from its tile stopped.
  SearchCursors& cursors = scratch.cursors;
  cursors.begin(ground.map_width, ground.map_height);
  for_each_crowd([&](auto&& crowd) {
    const size_t n = crowd.size();
    for (size_t i = 0; i < n; ++i) {
      const TilePos t = crowd.tile(i);
      if (count_at(t) < room) {
        add_at(t);
        continue;
      }
      const auto to = nearest_tile_with_room(ground, t, cursors, has_room);
      if (!to) continue;
      crowd.move(i, *to);
      add_at(*to);
    }
  });
  for_each_crowd([&](auto&& crowd) {
    const size_t n = crowd.size();
    for (size_t i = 0; i < n; ++i) {
      const TilePos t = crowd.tile(i);
      if (in_grid(t.x, t.y)) on_tile[tile_index(t.x, t.y)] = 0;
    }
  });
  off_grid.clear();
  cursors.end();
}

// LastMet: a tile may hold any number of items before the moves, so the counts are full words.
template <typename ForEachCrowd>
void move_surplus_last_met(const ReliefGround& ground, uint32_t room, ReliefScratch& scratch,
                           ForEachCrowd& for_each_crowd) {
  TileTable& counts = scratch.counts;
  // Counts only rise by moves, so unless some tile holds more than its room nothing moves.
  bool crowded = false;
  for_each_crowd([&](auto&& crowd) {
    const size_t n = crowd.size();
    for (size_t i = 0; i < n; ++i) crowded = ++counts.at(crowd.tile(i)) > room || crowded;
  });
  if (crowded) {
    // A tile's count falls only by an item moving off it, which leaves the count at the room or
    // above, so a tile once turned away stays turned away and each search goes on from where the
    // last one from its tile stopped.
    SearchCursors& cursors = scratch.cursors;
    cursors.begin(ground.map_width, ground.map_height);
    for_each_crowd([&](auto&& crowd) {
      const size_t n = crowd.size();
      for (size_t i = 0; i < n; ++i) {
        const TilePos t = crowd.tile(i);
        uint32_t& here = counts.at(t);
        const uint32_t with_item = here;
        here = sat_sub(with_item, 1u);
        if (here < room) {
          here = with_item;
          continue;
        }
        // The item's own tile is never a candidate, so its lowered count is not read.
        const auto to = nearest_tile_with_room(ground, t, cursors,
                                               [&](TilePos c) { return counts.get(c) < room; });
        if (to) {
          crowd.move(i, *to);
          counts.at(*to) += 1;
        } else {
          counts.at(t) = with_item;
        }
      }
    });
    cursors.end();
  }
  counts.clear();
}

}  // namespace surplus_detail

// Walks the crowds in the order `for_each_crowd` hands them over (it calls its argument once per
// crowd, with a TileCrowd or a PositionCrowd, the same crowds in the same order on every call),
// each in row order, and moves every item beyond `rule.room` on its tile, as `rule.keeps` picks
// them, to the nearest tile of the live map, breadth first from its tile in the order up, left,
// right, down through any material, that is standable, dry and holds fewer than `rule.room`
// items. Items moved earlier count where they now lie, across crowds too: one crowd's moves count
// for the crowds after it. An item with nowhere to go stays. The scratch's tables are zero
// before and after.
template <typename ForEachCrowd>
void move_surplus(const ReliefGround& ground, SurplusRule rule, ReliefScratch& scratch,
                  ForEachCrowd for_each_crowd) {
  if (rule.keeps == SurplusKeeps::FirstMet) {
    surplus_detail::move_surplus_first_met(ground, rule.room, scratch, for_each_crowd);
  } else {
    surplus_detail::move_surplus_last_met(ground, rule.room, scratch, for_each_crowd);
  }
}

}  // namespace velmora::sim
