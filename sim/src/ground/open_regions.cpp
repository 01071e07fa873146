#include "ground/open_regions.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace velmora::sim {

namespace {

inline constexpr size_t MIN_REGION_TILES = 9;
inline constexpr uint16_t MIN_REGION_SPAN = 3;

// The extent of one region while it is being searched.
struct RegionExtent {
  size_t count = 0;
  uint16_t min_x = UINT16_MAX, max_x = 0, min_y = UINT16_MAX, max_y = 0;

  void add(uint16_t x, uint16_t y) {
    ++count;
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  bool kept() const {
    return count >= MIN_REGION_TILES &&
           static_cast<uint16_t>(max_x - min_x + 1) >= MIN_REGION_SPAN &&
           static_cast<uint16_t>(max_y - min_y + 1) >= MIN_REGION_SPAN;
  }
};

// Walks every open region, depth first from the most recently found neighbour (up, down, left,
// right pushed in that order), calling on_tile for each tile as it is reached and on_end with
// the region's extent once it is exhausted. Only open tiles are pushed: a solid neighbour could
// never join the region nor start another, so leaving it out changes no order.
template <typename OnTile, typename OnEnd>
void walk_regions(Tiles tiles, OpenRegionScratch& scratch, OnTile on_tile, OnEnd on_end) {
  auto& visited = scratch.visited;
  auto& stack = scratch.stack;
  visited.assign(GRID_CELLS, 0);
  stack.clear();
  const size_t n = std::min(tiles.size(), GRID_CELLS);
  auto open = [&](size_t i) { return i < n && is_open(tiles[i]); };

  for (size_t start = 0; start < n; ++start) {
    if (visited[start] || !open(start)) continue;
    RegionExtent extent;
    stack.push_back(static_cast<uint32_t>(start));
    while (!stack.empty()) {
      const uint32_t c = stack.back();
      stack.pop_back();
      if (visited[c]) continue;
      visited[c] = 1;
      const auto x = static_cast<uint16_t>(c % MAP_WIDTH);
      const auto y = static_cast<uint16_t>(c / MAP_WIDTH);
      extent.add(x, y);
      on_tile(c, TilePos{x, y});
      auto push = [&](uint32_t i) {
        if (!visited[i] && open(i)) stack.push_back(i);
      };
      if (y > 0) push(c - MAP_WIDTH);
      if (y + 1u < MAP_HEIGHT) push(c + MAP_WIDTH);
      if (x > 0) push(c - 1);
      if (x + 1u < MAP_WIDTH) push(c + 1);
    }
    on_end(extent);
  }
}

size_t walk_and_count_open_regions(Tiles tiles, OpenRegionScratch& scratch) {
  size_t kept = 0;
  walk_regions(
      tiles, scratch, [](uint32_t, TilePos) {},
      [&](const RegionExtent& extent) { kept += extent.kept() ? 1u : 0u; });
  scratch.count = kept;
  scratch.walks += 1;
  return kept;
}

}  // namespace

std::vector<OpenRegion> label_open_regions(Tiles tiles, std::span<const TilePos> brood,
                                           std::span<const TilePos> food,
                                           std::span<const TilePos> corpses) {
  OpenRegionScratch scratch;
  std::vector<OpenRegion> regions;
  // Per cell: 0, or 1 + the index of the kept region holding it.
  std::vector<uint32_t> label(GRID_CELLS, 0);
  std::vector<uint32_t> cells;
  OpenRegion current;
  walk_regions(
      tiles, scratch,
      [&](uint32_t c, TilePos t) {
        current.tiles.push_back(t);
        cells.push_back(c);
      },
      [&](const RegionExtent& extent) {
        if (extent.kept()) {
          const auto number = static_cast<uint32_t>(regions.size() + 1);
          for (uint32_t c : cells) label[c] = number;
          regions.push_back(std::move(current));
        }
        current = OpenRegion{};
        cells.clear();
      });

  // Which kept regions hold an item of each list; the first list that applies gives the kind.
  constexpr uint8_t HOLDS_BROOD = 1, HOLDS_FOOD = 2, HOLDS_CORPSE = 4;
  std::vector<uint8_t> holds(regions.size(), 0);
  auto mark = [&](std::span<const TilePos> items, uint8_t bit) {
    for (const TilePos& t : items) {
      if (!in_grid(t.x, t.y)) continue;
      const uint32_t number = label[tile_index(t.x, t.y)];
      if (number != 0) holds[number - 1] |= bit;
    }
  };
  mark(brood, HOLDS_BROOD);
  mark(food, HOLDS_FOOD);
  mark(corpses, HOLDS_CORPSE);
  for (size_t r = 0; r < regions.size(); ++r) {
    const uint8_t h = holds[r];
    regions[r].kind = (h & HOLDS_BROOD)    ? RegionKind::Brood
                      : (h & HOLDS_FOOD)   ? RegionKind::Food
                      : (h & HOLDS_CORPSE) ? RegionKind::Corpse
                                           : RegionKind::Empty;
  }
  return regions;
}

size_t count_open_regions(Tiles tiles, OpenRegionScratch& scratch) {
  // One byte per tile, compared as bytes: a plain loop over the enumeration is several times
  // slower.
  static_assert(sizeof(TileMaterial) == 1);
  if (scratch.walks != 0 && scratch.counted_generation == 0 &&
      tiles.size() == scratch.counted_tiles.size() &&
      (tiles.empty() ||
       std::memcmp(tiles.data(), scratch.counted_tiles.data(), tiles.size()) == 0)) {
    return scratch.count;
  }
  const size_t kept = walk_and_count_open_regions(tiles, scratch);
  scratch.counted_tiles.assign(tiles.begin(), tiles.end());
  scratch.counted_generation = 0;
  return kept;
}

size_t count_open_regions(Tiles tiles, const GroundMask& ground, OpenRegionScratch& scratch) {
  const uint64_t generation = ground.generation();
  if (generation == 0) return count_open_regions(tiles, scratch);
  assert(ground.describes(tiles));
  if (scratch.walks != 0 && scratch.counted_generation == generation) return scratch.count;
  const size_t kept = walk_and_count_open_regions(tiles, scratch);
  // The copy of the tiles names an older count now; a non-zero generation keeps it from use.
  scratch.counted_generation = generation;
  return kept;
}

}  // namespace velmora::sim
