#pragma once
// Tables that stack many rows on one tile, for comparing the crowding passes with their
// reference on the same rows.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/tiles.h"
#include "support/test_grid.h"

namespace velmora::sim::test {

// A stacked table: its rows' tiles in row order for a given size, the live map, and the ground
// the scene carves into the rough ground, if any.
struct StackScene {
  const char* what;
  uint16_t map_width, map_height;
  std::function<std::vector<TilePos>(size_t rows)> rows;
  std::function<void(TestGrid&)> carve;
};

// `count` rows on each tile, the tiles taking turns row by row.
inline std::vector<TilePos> taking_turns(const std::vector<TilePos>& tiles, size_t count) {
  std::vector<TilePos> out;
  for (size_t i = 0; i < count; ++i) out.insert(out.end(), tiles.begin(), tiles.end());
  return out;
}

// `count` rows on each tile, tile after tile.
inline std::vector<TilePos> tile_after_tile(const std::vector<TilePos>& tiles, size_t count) {
  std::vector<TilePos> out;
  for (const TilePos t : tiles) out.insert(out.end(), count, t);
  return out;
}

// Stacks of many rows on one tile, adjacent stacks, stacks at the edges of the grid and of the
// live map, off the grid and where there is no room around, stacks on many tiles that use up all
// the room, near and far, and rows that stay among them.
inline std::vector<StackScene> stack_scenes() {
  const uint16_t right = MAP_WIDTH - 1, bottom = MAP_HEIGHT - 1;
  return {
      {"one tall stack", MAP_WIDTH, MAP_HEIGHT,
       [](size_t n) {
         return tile_after_tile({{277, 150}}, n);
       },
       nullptr},
      {"a block of adjacent stacks taking turns", MAP_WIDTH, MAP_HEIGHT,
       [](size_t n) {
         std::vector<TilePos> block;
         for (uint16_t y = 60; y < 63; ++y)
           for (uint16_t x = 100; x < 103; ++x) block.push_back({x, y});
         return taking_turns(block, n / 9);
       },
       nullptr},
      {"stacks at the corners and edges of the grid", MAP_WIDTH, MAP_HEIGHT,
       [=](size_t n) {
         return taking_turns({{0, 0}, {right, bottom}, {0, 150}, {300, 0}, {right, 0}}, n / 5);
       },
       nullptr},
      {"a narrow live map, with stacks past its edges and off the grid", 100, 80,
       [](size_t n) {
         return tile_after_tile({{99, 40}, {100, 40}, {50, 80}, {120, 40}, {MAP_WIDTH + 3, 10}},
                                n / 5);
       },
       nullptr},
      {"a sealed pocket with room for a few", 60, 40,
       [](size_t n) {
         return tile_after_tile({{30, 20}}, n / 4);
       },
       [](TestGrid& g) {
         g.rect(0, 0, MAP_WIDTH - 1, MAP_HEIGHT - 1, TileMaterial::Stone);
         g.rect(29, 20, 31, 20, TileMaterial::Chamber);
       }},
      // Fewer rows than the other scenes, yet more than the room of the ground.
      {"stacks on most tiles of a sealed pocket, its room gone early", 40, 30,
       [](size_t n) {
         std::vector<TilePos> pocket;
         for (uint16_t y = 10; y < 12; ++y)
           for (uint16_t x = 10; x < 20; ++x) pocket.push_back({x, y});
         return taking_turns(pocket, n / 2 / pocket.size());
       },
       [](TestGrid& g) {
         g.rect(0, 0, MAP_WIDTH - 1, MAP_HEIGHT - 1, TileMaterial::Stone);
         g.rect(10, 10, 19, 11, TileMaterial::Chamber);
         g.rect(10, 12, 14, 12, TileMaterial::Chamber);
       }},
      {"stacks on many tiles, the last room far off", 64, 40,
       [](size_t n) {
         std::vector<TilePos> block;
         for (uint16_t y = 5; y < 7; ++y)
           for (uint16_t x = 5; x < 15; ++x) block.push_back({x, y});
         return taking_turns(block, n / 2 / block.size());
       },
       [](TestGrid& g) {
         g.rect(0, 0, MAP_WIDTH - 1, MAP_HEIGHT - 1, TileMaterial::Stone);
         g.rect(5, 5, 14, 6, TileMaterial::Chamber);
         g.rect(58, 36, 61, 36, TileMaterial::Tunnel);
       }},
      {"scattered rows that stay, among two stacks", MAP_WIDTH, MAP_HEIGHT,
       [](size_t n) {
         std::vector<TilePos> out;
         uint32_t s = 7;
         for (size_t i = 0; i < n; ++i) {
           s = s * 1103515245u + 12345u;
           if (i % 2 == 0) {
             out.push_back(i % 4 == 0 ? TilePos{200, 100} : TilePos{203, 100});
           } else {
             out.push_back({static_cast<uint16_t>(180 + (s >> 8) % 40),
                            static_cast<uint16_t>(90 + (s >> 20) % 20)});
           }
         }
         return out;
       },
       nullptr},
  };
}

}  // namespace velmora::sim::test
