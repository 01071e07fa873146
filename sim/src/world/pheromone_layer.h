#pragma once
// One pheromone signal of a colony over the whole grid, with the work buffer of its diffusion
// pass and the two rates that shape it.

#include "core/tiles.h"
#include "world/pheromone_cells.h"

namespace velmora::sim {

// Decay per tick and the share of a cell that spreads in one diffusion pass, for the three
// layers a colony founds with. Trails last minutes, alarm fades within seconds and spreads fast,
// the nest's own scent barely fades.
inline constexpr float TRAIL_DECAY = 0.9984608f;
inline constexpr float TRAIL_DIFFUSION_RATE = 0.05f;
inline constexpr float ALARM_DECAY = 0.9659363f;
inline constexpr float ALARM_DIFFUSION_RATE = 0.15f;
inline constexpr float NEST_DECAY = 0.9998075f;
inline constexpr float NEST_DIFFUSION_RATE = 0.02f;

struct PheromoneLayer {
  PheromoneCells values;   // per cell, never above 8.0 after a diffusion pass
  PheromoneCells scratch;  // the diffusion pass's buffer; all zero between passes
  float decay = 0.0f;      // factor applied to every cell once per tick
  float diffusion_rate = 0.0f;

  // A layer of zeros over the whole grid.
  static PheromoneLayer create(float decay, float diffusion_rate) {
    return PheromoneLayer{PheromoneCells::zeros(), PheromoneCells::zeros(), decay, diffusion_rate};
  }

  friend bool operator==(const PheromoneLayer&, const PheromoneLayer&) = default;
};

}  // namespace velmora::sim
