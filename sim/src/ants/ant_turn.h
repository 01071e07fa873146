#pragma once
// What every behaviour step of one ant update shares: the world, the inputs the tick prepared,
// and the values fixed for the whole update (the phase within the pace, winter). Internal to
// the ant update and its behaviour files.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "world/world.h"

namespace velmora::sim {

struct AntTurn {
  World& world;
  AntUpdateInputs& inputs;
  uint64_t p;     // site tick modulo the pace
  uint64_t pace;  // the pace divisor, at least 1
  bool winter;

  // The ant's calendar cadence value: its age in site ticks plus the phase (wrapping).
  uint64_t cadence(size_t row) const { return uint64_t{world.ants.age[row]} * pace + p; }

  // The temperature at a tile with the update's heaters. Without heaters it depends on the row
  // alone, which nothing an ant does changes, so each row is worked out once per update.
  float temperature_at(TilePos t) {
    const HeaterWarmth& heaters = world.tick_scratch.heater_warmth;
    if (!heaters.empty() || t.y >= MAP_HEIGHT) return world.temperature_at(t.x, t.y, heaters);
    if (row_known[t.y] == 0) {
      row_temperature[t.y] = world.temperature_at(t.x, t.y, heaters);
      row_known[t.y] = 1;
    }
    return row_temperature[t.y];
  }

  std::array<float, MAP_HEIGHT> row_temperature{};
  std::array<uint8_t, MAP_HEIGHT> row_known{};
};

// The ant update keeps the rows of infected ants in ascending order; these keep the list
// current when an ant catches an infection or is cured.
inline void note_infected(std::vector<uint32_t>& rows, size_t row) {
  const auto r = static_cast<uint32_t>(row);
  const auto it = std::lower_bound(rows.begin(), rows.end(), r);
  if (it == rows.end() || *it != r) rows.insert(it, r);
}
inline void note_cured(std::vector<uint32_t>& rows, size_t row) {
  const auto r = static_cast<uint32_t>(row);
  const auto it = std::lower_bound(rows.begin(), rows.end(), r);
  if (it != rows.end() && *it == r) rows.erase(it);
}

// A field's value at a tile; 0 off the grid or past the end of a short grid.
inline float field_at(const std::vector<float>& grid, TilePos t) {
  if (!in_grid(t.x, t.y)) return 0.0f;
  const size_t i = tile_index(t.x, t.y);
  return i < grid.size() ? grid[i] : 0.0f;
}

}  // namespace velmora::sim
