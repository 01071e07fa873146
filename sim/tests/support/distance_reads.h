#pragma once
// Reading a distance grid in tests: the unreached mark, short enough for expected-value tables,
// and the distance at a tile.

#include <cstdint>

#include "ground/nav.h"

namespace velmora::sim::test {

inline constexpr uint16_t U = DistanceGrid::UNREACHED;

inline uint16_t at(const DistanceGrid& g, uint32_t x, uint32_t y) {
  return g.values[tile_index(x, y)];
}

}  // namespace velmora::sim::test
