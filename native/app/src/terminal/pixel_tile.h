#pragma once
// Where an ant stands in tiles. Ant positions are pixels (floats); a frame that names a tile
// size of 0 is read as 1 so no division is by zero.

#include <cmath>
#include <cstdint>

#include "numeric.h"

namespace velmora::app {

// floor(px / size) clamped to 0..65535; NaN gives 0. The clamp comes before any integer
// conversion, so no position, however far off the map, can reach an undefined cast.
inline uint16_t pixel_to_tile(float px, uint8_t tile_size_px) {
  const float size = static_cast<float>(tile_size_px == 0 ? 1 : tile_size_px);
  return sat_cast<uint16_t>(std::floor(px / size));
}

}  // namespace velmora::app
