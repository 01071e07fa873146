#pragma once
// Small starting points for the site tests: a grid of solid stone and a sandbox clock at a tick.

#include <cstdint>
#include <vector>

#include "core/tiles.h"
#include "site/clock.h"

namespace velmora::sim::test {

inline std::vector<TileMaterial> stone() {
  return std::vector<TileMaterial>(GRID_CELLS, TileMaterial::Stone);
}

inline SimClock sandbox_at(uint64_t tick) {
  SimClock c;
  c.tick = tick;
  return c;
}

}  // namespace velmora::sim::test
