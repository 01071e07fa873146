#pragma once
// The crowding passes as they were first written, one search from scratch per item moved, kept
// as the reference the passes must match move for move: the same items moved, in the same order,
// to the same tiles. They are quadratic in the items stacked on one tile, so tests run them on
// stacks of a few thousand.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/tile_table.h"
#include "core/tiles.h"
#include "ecosystem/ecosystem.h"
#include "fatal.h"
#include "ground/relief.h"
#include "ground/search_scratch.h"
#include "ground/standable_search.h"
#include "ground/surplus_relief.h"
#include "numeric.h"
#include "stores/brood_store.h"

namespace velmora::sim::reference {

// What the reference passes keep between items of a pass.
struct ReferenceScratch {
  SearchScratch search;
  TileTable counts;
  std::vector<uint8_t> items_per_tile;
  VisitMarks visited;
  std::vector<TilePos> queue;
};

// The nearest tile of the live map, breadth first from `start` in the order up, left, right,
// down through any material, that is standable, dry and accepted by `has_room`. The checks are
// free of side effects, so their order decides nothing but the cost: the room is a table read,
// and most tiles a search passes through are solid, which a standable tile never is.
template <typename HasRoom>
std::optional<TilePos> nearest_tile_with_room_reference(const ReliefGround& ground, TilePos start,
                                                        SearchScratch& search, HasRoom has_room) {
  const Tiles tiles = ground.tiles;
  return nearest_tile(
      start, ground.map_width, ground.map_height, UP_LEFT_RIGHT_DOWN,
      [&](TilePos n) {
        const size_t i = tile_index(n.x, n.y);
        if (i >= tiles.size() || !is_open(tiles[i])) return false;
        return has_room(n) && ground.standable(n.x, n.y) && !ground.flooded(n.x, n.y);
      },
      search);
}

// The last answer of a search per start tile, direct-mapped by the start's grid index; lives for
// one pass.
struct SurplusAnswers {
  struct Entry {
    uint32_t start = UINT32_MAX;  // grid index of the start, or none
    std::optional<TilePos> found;
  };
  static constexpr size_t SLOTS = 256;
  std::array<Entry, SLOTS> entries{};

  Entry& slot(uint32_t key) { return entries[key % SLOTS]; }
};

// FirstMet: counts grow as the walk goes, never past the room, so a byte per grid tile holds
// them and a crowd is counted with few cache lines touched. Every count is left on a tile where a
// walked item stands (an item that cannot move stands on a full tile), so walking the items
// again clears them.
template <typename ForEachCrowd>
void move_surplus_first_met_reference(const ReliefGround& ground, uint32_t room,
                                      ReferenceScratch& scratch, ForEachCrowd& for_each_crowd) {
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
  // stays turned away, and a search, which meets the tiles in an order fixed by its start, finds
  // what an earlier search from the same start found as long as that tile still has room (and
  // nothing again if that one found nothing). In a
  // packed nest most ants of a tick search from a few tiles, so the answers are kept per start.
  SurplusAnswers answers;
  auto search_from = [&](TilePos t) -> std::optional<TilePos> {
    if (!in_grid(t.x, t.y))
      return nearest_tile_with_room_reference(ground, t, scratch.search, has_room);
    const auto key = static_cast<uint32_t>(tile_index(t.x, t.y));
    SurplusAnswers::Entry& e = answers.slot(key);
    if (e.start == key && (!e.found || has_room(*e.found))) return e.found;
    e.start = key;
    e.found = nearest_tile_with_room_reference(ground, t, scratch.search, has_room);
    return e.found;
  };
  for_each_crowd([&](auto&& crowd) {
    const size_t n = crowd.size();
    for (size_t i = 0; i < n; ++i) {
      const TilePos t = crowd.tile(i);
      if (count_at(t) < room) {
        add_at(t);
        continue;
      }
      const auto to = search_from(t);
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
}

// LastMet: a tile may hold any number of items before the moves, so the counts are full words.
template <typename ForEachCrowd>
void move_surplus_last_met_reference(const ReliefGround& ground, uint32_t room,
                                     ReferenceScratch& scratch, ForEachCrowd& for_each_crowd) {
  TileTable& counts = scratch.counts;
  // Counts only rise by moves, so unless some tile holds more than its room nothing moves.
  bool crowded = false;
  for_each_crowd([&](auto&& crowd) {
    const size_t n = crowd.size();
    for (size_t i = 0; i < n; ++i) crowded = ++counts.at(crowd.tile(i)) > room || crowded;
  });
  if (crowded) {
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
        const auto to = nearest_tile_with_room_reference(
            ground, t, scratch.search, [&](TilePos c) { return counts.get(c) < room; });
        if (to) {
          crowd.move(i, *to);
          counts.at(*to) += 1;
        } else {
          counts.at(t) = with_item;
        }
      }
    });
  }
  counts.clear();
}

template <typename ForEachCrowd>
void move_surplus_reference(const ReliefGround& ground, SurplusRule rule, ReferenceScratch& scratch,
                            ForEachCrowd for_each_crowd) {
  if (rule.keeps == SurplusKeeps::FirstMet) {
    move_surplus_first_met_reference(ground, rule.room, scratch, for_each_crowd);
  } else {
    move_surplus_last_met_reference(ground, rule.room, scratch, for_each_crowd);
  }
}

inline void rescue_flooded_brood_reference(const ReliefGround& ground, BroodStore& brood,
                                           ReferenceScratch& scratch) {
  const size_t n = brood.size();
  // Most ticks no brood lies in water; then there is nothing to count.
  bool any = false;
  for (size_t i = 0; i < n && !any; ++i) any = ground.flooded(brood.tile[i].x, brood.tile[i].y);
  if (!any) return;

  TileTable& counts = scratch.counts;
  for (size_t i = 0; i < n; ++i) counts.at(brood.tile[i]) += 1;
  for (size_t i = 0; i < n; ++i) {
    const TilePos t = brood.tile[i];
    if (!ground.flooded(t.x, t.y)) continue;
    uint32_t& own = counts.at(t);
    own = sat_sub(own, 1u);
    const auto target = nearest_tile_with_room_reference(
        ground, t, scratch.search, [&](TilePos c) { return counts.get(c) < BROOD_PER_TILE; });
    if (target) {
      brood.tile[i] = *target;
      counts.at(*target) += 1;
    } else {
      counts.at(t) += 1;
    }
  }
  counts.clear();
}

// The site's brood and food spreading.
inline void relieve_site_crowding_reference(Ecosystem& eco, ReferenceScratch& scratch) {
  constexpr uint32_t FOOD_CROWD = 4;
  constexpr uint32_t FOOD_ROOM = 3;
  const uint16_t w = eco.colonies.empty() ? MAP_WIDTH : eco.colonies.front().map_width;
  const uint16_t h = eco.colonies.empty() ? MAP_HEIGHT : eco.colonies.front().map_height;

  const ReliefGround ground{eco.site.tiles, {}, w, h};
  move_surplus_reference(ground, SurplusRule{BROOD_PER_TILE, SurplusKeeps::LastMet}, scratch,
                         [&](auto&& visit) {
                           for (Colony& c : eco.colonies) visit(TileCrowd{c.brood.tile});
                         });

  auto food_room_near = [&](TilePos start) -> std::optional<TilePos> {
    const TileTable& counts = scratch.counts;
    VisitMarks& visited = scratch.visited;
    std::vector<TilePos>& queue = scratch.queue;
    const uint32_t rw = std::min<uint32_t>(w, MAP_WIDTH), rh = std::min<uint32_t>(h, MAP_HEIGHT);
    visited.begin();
    queue.clear();
    visited.insert(start.x, start.y);
    queue.push_back(start);
    for (size_t head = 0; head < queue.size(); ++head) {
      const TilePos t = queue[head];
      for (const auto& d : UP_LEFT_RIGHT_DOWN) {
        const int32_t nx = int32_t{t.x} + d[0], ny = int32_t{t.y} + d[1];
        if (nx < 0 || ny < 0 || nx >= int32_t(rw) || ny >= int32_t(rh)) continue;
        const auto x = static_cast<uint16_t>(nx), y = static_cast<uint16_t>(ny);
        if (!visited.insert(x, y)) continue;
        const TilePos n{x, y};
        if (is_clinging_standable(eco.site.tiles, x, y) && counts.get(n) < FOOD_ROOM) return n;
        queue.push_back(n);
      }
    }
    return std::nullopt;
  };

  FoodStore& food = eco.site.food;
  TileTable& counts = scratch.counts;
  bool crowded = false;
  for (const TilePos& t : food.tile) crowded = ++counts.at(t) >= FOOD_CROWD || crowded;
  if (crowded) {
    for (TilePos& tile : food.tile) {
      if (counts.get(tile) < FOOD_CROWD) continue;
      const auto to = food_room_near(tile);
      if (!to) continue;
      uint32_t& from = counts.at(tile);
      from = sat_sub(from, 1u);
      counts.at(*to) += 1;
      tile = *to;
    }
  }
  counts.clear();
}

}  // namespace velmora::sim::reference
