#pragma once
// What happens to a colony's pheromone grids independently of the ants: the per-tick decay
// (faster on the surface in rain and wind), the periodic diffusion and the read access with
// clamped coordinates. Deposits are made by the behaviours that lay them, with the same cap.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/enums.h"
#include "world/pheromone_layer.h"

namespace velmora::sim {

// Nest scent laid at the nest entrance on every tick.
inline constexpr float NEST_DEPOSIT = 0.05f;
// Diffusion runs on site ticks that are multiples of this.
inline constexpr uint64_t DIFFUSION_EVERY = 5;
// Rain washes surface trails out this much faster.
inline constexpr float RAIN_TRAIL_FACTOR = 0.4f;

// The extra factor on the decay of trail cells in the surface band: rain and wind wash trails
// off the exposed ground.
float surface_trail_factor(Weather weather, float wind);

// Multiplies every cell by `factor`.
void decay_grid(std::span<float> values, float factor);
// Multiplies the surface band's cells (whole grid rows) by surface_factor x decay, computed once,
// and every deeper cell by decay.
void decay_trail_grid(std::span<float> values, float decay, float surface_factor);

// One diffusion pass over a full grid: a share rate / 4 of every cell moves to each of its four
// orthogonal neighbours inside the grid (a share with nowhere to go stays), the result is capped
// and the two buffers swap roles, leaving `scratch` all zero. Both buffers must hold the whole
// grid; the pass allocates nothing.
void diffuse_grid(std::vector<float>& values, std::vector<float>& scratch, float rate);

// The value at (min(x, 553), min(y, 311)): a tile off the grid reads the nearest edge cell.
float sample_grid(std::span<const float> values, size_t x, size_t y);

// Raises a cell by `amount`, to at most PHEROMONE_CAP.
void deposit_capped(float& cell, float amount);

// The layer's value at (min(x, 553), min(y, 311)).
float sample_pheromone(const PheromoneLayer& layer, size_t x, size_t y);
// One diffusion pass of the layer at its own rate: diffuse_grid's result, bit for bit, but cells
// the grid knows to be +0.0, with their neighbours, are neither read nor rewritten.
void diffuse_pheromone(PheromoneLayer& layer);

// One tick of a layer: every cell of the surface band is multiplied by `surface_decay`, every
// deeper cell by the layer's decay, and when `diffuse` the layer then takes one diffusion pass.
// Bit for bit the result of the decay followed by diffuse_pheromone, scratch included, but cells
// the grid knows to be +0.0, with their neighbours, are neither read nor rewritten, and the decay
// of a row feeds its diffusion while the row is still in cache. The grid's runs and bound are
// kept on the way: cells of +0.0 at the ends of a rewritten run leave it.
void advance_pheromone(PheromoneLayer& layer, float surface_decay, bool diffuse);

}  // namespace velmora::sim
