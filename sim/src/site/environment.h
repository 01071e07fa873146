#pragma once
// The environment step of a shared site (SharedSite::field_step and SharedSite::offline_hour,
// declared with the site) and the hourly flooding of tunnels.

#include <cstdint>
#include <span>

#include "core/tiles.h"
#include "site/flood_rest.h"

namespace velmora::sim {

// Cadences of the environment step, in environment steps.
inline constexpr uint64_t TEMPERATURE_EVERY = 16;
inline constexpr uint64_t BREATHING_EVERY = 2;
inline constexpr uint64_t SOIL_AND_ORGANICS_EVERY = 64;
inline constexpr uint64_t FLOODING_EVERY = 600;

// The hourly flood update. Tunnels and chambers next to water, or in the surface band while
// it rains, are exposed; water spreads from such sources sideways and down through tunnels that
// were already flooded. An exposed cell floods after three wet hours in a row and dries as its
// counter counts down. Cells past the end of any of the lists are left alone; a cell without a
// moisture value counts as dry. `rest` notes the rows left all zero (FloodRest).
void flood_tunnels(std::span<uint8_t> flood_flags, std::span<uint32_t> flood_counters,
                   std::span<const float> moisture, Tiles tiles, bool raining, FloodRest& rest);

}  // namespace velmora::sim
