#pragma once
// The queue entry of a dug Sand tile, light enough for the colony record to hold a queue of them
// without the collapse algorithms.

#include <cstdint>

namespace velmora::sim {

// A dug Sand tile waiting to collapse once the clock reaches `deadline` (calendar steps).
struct SandCollapse {
  uint16_t x = 0;
  uint16_t y = 0;
  uint64_t deadline = 0;
  friend constexpr bool operator==(const SandCollapse&, const SandCollapse&) = default;
};

}  // namespace velmora::sim
