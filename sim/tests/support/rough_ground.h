#pragma once
// Ground for comparing the crowding passes with their reference: stone and soil with open tiles
// strewn over it from a seed, so that the nearest tile with room lies a varied walk away through
// tiles of every kind, and a flood flag on some of the open tiles.

#include <cstdint>
#include <vector>

#include "core/tiles.h"
#include "support/test_grid.h"

namespace velmora::sim::test {

struct RoughGround {
  // About `open_percent` of the tiles open (air, tunnel or chamber), and about `flooded_percent`
  // of those flooded.
  RoughGround(uint64_t seed, uint32_t open_percent, uint32_t flooded_percent)
      : grid(TileMaterial::Stone), flood(GRID_CELLS, 0) {
    constexpr TileMaterial OPEN[] = {TileMaterial::Air, TileMaterial::Tunnel,
                                     TileMaterial::Chamber};
    constexpr TileMaterial SOLID[] = {TileMaterial::Stone, TileMaterial::Clay,
                                      TileMaterial::Subsoil};
    uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
    auto draw = [&](uint32_t n) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      return static_cast<uint32_t>(s % n);
    };
    for (size_t i = 0; i < GRID_CELLS; ++i) {
      const bool open = draw(100) < open_percent;
      grid.cells[i] = open ? OPEN[draw(3)] : SOLID[draw(3)];
      flood[i] = open && draw(100) < flooded_percent ? 1 : 0;
    }
  }

  TestGrid grid;
  std::vector<uint8_t> flood;
};

}  // namespace velmora::sim::test
