#include "world/pheromone.h"

#include <algorithm>
#include <cmath>

#include "core/tiles.h"
#include "fatal.h"
#include "numeric.h"

namespace velmora::sim {

float surface_trail_factor(Weather weather, float wind) {
  const float r = weather == Weather::Rain ? RAIN_TRAIL_FACTOR : 1.0f;
  return r / (std::fabs(wind) * 0.5f + 1.0f);
}

void decay_grid(std::span<float> values, float factor) {
  for (float& v : values) v *= factor;
}

void decay_trail_grid(std::span<float> values, float decay, float surface_factor) {
  // The factor is formed first and each cell multiplied once: multiplying by the two factors in
  // turn rounds differently.
  const float surface = surface_factor * decay;
  const size_t band = std::min(values.size(), size_t{SURFACE_ROWS} * MAP_WIDTH);
  decay_grid(values.first(band), surface);
  decay_grid(values.subspan(band), decay);
}

namespace {

// The pass is defined as a scatter: cells are visited in grid order and each adds its shares
// into the zeroed work buffer. Written as a gather, a target cell receives the same shares in
// the same order (the cell above, the cell to the left, itself with the shares that had nowhere
// to go, the cell to the right, the cell below), so every sum rounds exactly as the scatter's
// does, while each cell is written once.
template <bool TOP, bool BOTTOM>
void diffuse_row(const float* __restrict above, const float* __restrict row,
                 const float* __restrict below, float* __restrict out, float keep, float q) {
  constexpr uint32_t LAST = MAP_WIDTH - 1;
  // Shares of the cell's own value that stay because the neighbour in that direction (up, down,
  // left, right in that order) lies outside the grid.
  auto edge = [&](uint32_t x, float acc, float v) {
    const float share = v * q;
    if (TOP) acc += share;
    if (BOTTOM) acc += share;
    if (x == 0) acc += share;
    if (x == LAST) acc += share;
    return acc;
  };
  auto cell = [&](uint32_t x) {
    const float v = row[x];
    float acc = 0.0f;
    if (!TOP) acc += above[x] * q;
    if (x > 0) acc += row[x - 1] * q;
    acc += v * keep;
    acc = edge(x, acc, v);
    if (x < LAST) acc += row[x + 1] * q;
    if (!BOTTOM) acc += below[x] * q;
    out[x] = acc > PHEROMONE_CAP ? PHEROMONE_CAP : acc;
  };
  cell(0);
  if (TOP || BOTTOM) {
    for (uint32_t x = 1; x < LAST; ++x) cell(x);
  } else {
    // The bulk of the grid: no edge in any direction.
    for (uint32_t x = 1; x < LAST; ++x) {
      float acc = 0.0f;
      acc += above[x] * q;
      acc += row[x - 1] * q;
      acc += row[x] * keep;
      acc += row[x + 1] * q;
      acc += below[x] * q;
      out[x] = acc > PHEROMONE_CAP ? PHEROMONE_CAP : acc;
    }
  }
  cell(LAST);
}

}  // namespace

void diffuse_grid(std::vector<float>& values, std::vector<float>& scratch, float rate) {
  if (values.size() != GRID_CELLS || scratch.size() != GRID_CELLS) {
    fatal("pheromone grid does not cover the habitat grid");
  }
  const float q = rate * 0.25f;
  const float keep = 1.0f - rate;
  const float* v = values.data();
  float* out = scratch.data();
  constexpr size_t W = MAP_WIDTH;
  diffuse_row<true, false>(nullptr, v, v + W, out, keep, q);
  for (uint32_t y = 1; y + 1 < MAP_HEIGHT; ++y) {
    const size_t i = size_t{y} * W;
    diffuse_row<false, false>(v + i - W, v + i, v + i + W, out + i, keep, q);
  }
  const size_t last = size_t{MAP_HEIGHT - 1} * W;
  diffuse_row<false, true>(v + last - W, v + last, nullptr, out + last, keep, q);
  values.swap(scratch);
  std::fill(scratch.begin(), scratch.end(), 0.0f);
}

float sample_grid(std::span<const float> values, size_t x, size_t y) {
  const size_t i = tile_index(static_cast<uint32_t>(std::min<size_t>(x, MAP_WIDTH - 1)),
                              static_cast<uint32_t>(std::min<size_t>(y, MAP_HEIGHT - 1)));
  return i < values.size() ? values[i] : 0.0f;
}

void deposit_capped(float& cell, float amount) { cell = nan_min(cell + amount, PHEROMONE_CAP); }

float sample_pheromone(const PheromoneLayer& layer, size_t x, size_t y) {
  return sample_grid(layer.values, x, y);
}

void diffuse_pheromone(PheromoneLayer& layer) {
  diffuse_grid(layer.values, layer.scratch, layer.diffusion_rate);
}

}  // namespace velmora::sim
