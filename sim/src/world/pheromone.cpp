#include "world/pheromone.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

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

namespace {

// Whether every cell of a grid row is +0.0. The bits are compared, so -0.0 and NaN count as
// values: only a row of +0.0 is known to stay +0.0.
bool pheromone_row_is_zero(const float* row) {
  // Sixteen lanes, so the ors run as four independent vector chains rather than one chain whose
  // latency bounds the scan: most rows of a layer are all +0.0, and every one is scanned each tick.
  constexpr uint32_t LANES = 16;
  std::array<uint32_t, LANES> lanes{};
  uint32_t x = 0;
  for (; x + LANES <= MAP_WIDTH; x += LANES) {
    for (uint32_t k = 0; k < LANES; ++k) lanes[k] |= std::bit_cast<uint32_t>(row[x + k]);
  }
  uint32_t bits = 0;
  for (; x < MAP_WIDTH; ++x) bits |= std::bit_cast<uint32_t>(row[x]);
  for (const uint32_t lane : lanes) bits |= lane;
  return bits == 0;
}

// Decays row y of the grid in place unless it is all +0.0 and may be skipped; returns whether
// the row may hold anything but +0.0 now.
bool decay_pheromone_row(float* grid, uint32_t y, float surface_decay, float decay,
                         bool skip_zero_rows) {
  float* row = grid + size_t{y} * MAP_WIDTH;
  if (skip_zero_rows && pheromone_row_is_zero(row)) return false;
  const float f = y < SURFACE_ROWS ? surface_decay : decay;
  for (uint32_t x = 0; x < MAP_WIDTH; ++x) row[x] *= f;
  return true;
}

// +0.0 times a factor is +0.0 only for a finite factor that is not negative.
bool pheromone_factor_keeps_zero(float f) {
  return f >= 0.0f && f <= std::numeric_limits<float>::max();
}

}  // namespace

void advance_pheromone(PheromoneLayer& layer, float surface_decay, bool diffuse) {
  std::vector<float>& values = layer.values;
  std::vector<float>& scratch = layer.scratch;
  if (values.size() != GRID_CELLS || (diffuse && scratch.size() != GRID_CELLS)) {
    // Not a whole grid: the plain passes, which decay what there is and refuse to diffuse.
    const std::span<float> all(values);
    const size_t band = std::min(all.size(), size_t{SURFACE_ROWS} * MAP_WIDTH);
    decay_grid(all.first(band), surface_decay);
    decay_grid(all.subspan(band), layer.decay);
    if (diffuse) diffuse_pheromone(layer);
    return;
  }
  const bool skip_decay =
      pheromone_factor_keeps_zero(surface_decay) && pheromone_factor_keeps_zero(layer.decay);
  float* v = values.data();
  if (!diffuse) {
    for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
      decay_pheromone_row(v, y, surface_decay, layer.decay, skip_decay);
    }
    return;
  }
  const float q = layer.diffusion_rate * 0.25f;
  const float keep = 1.0f - layer.diffusion_rate;
  // A cell whose own row and both neighbouring rows hold only +0.0 sums +0.0 shares onto +0.0,
  // which is +0.0 for any finite shares.
  const bool skip_diffusion = skip_decay && std::isfinite(q) && std::isfinite(keep);
  // Per row: whether it may hold anything but +0.0 after the decay.
  std::array<bool, MAP_HEIGHT> live{};
  float* out = scratch.data();
  constexpr size_t W = MAP_WIDTH;
  // Row y diffuses once rows y - 1, y and y + 1 have decayed, as they would have in a decay pass
  // over the whole grid before the diffusion.
  live[0] = decay_pheromone_row(v, 0, surface_decay, layer.decay, skip_decay);
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    const bool last = y + 1 == MAP_HEIGHT;
    if (!last) live[y + 1] = decay_pheromone_row(v, y + 1, surface_decay, layer.decay, skip_decay);
    const size_t i = size_t{y} * W;
    const bool quiet = !live[y] && (y == 0 || !live[y - 1]) && (last || !live[y + 1]);
    if (skip_diffusion && quiet) {
      // The pass would write +0.0 over the whole row; the buffer usually holds it already.
      if (!pheromone_row_is_zero(out + i)) std::fill(out + i, out + i + W, 0.0f);
      continue;
    }
    if (y == 0) {
      diffuse_row<true, false>(nullptr, v, v + W, out, keep, q);
    } else if (last) {
      diffuse_row<false, true>(v + i - W, v + i, nullptr, out + i, keep, q);
    } else {
      diffuse_row<false, false>(v + i - W, v + i, v + i + W, out + i, keep, q);
    }
  }
  values.swap(scratch);
  // The buffer is all zero between passes: rows that held only +0.0 already do.
  float* old = scratch.data();
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    if (!skip_decay || live[y]) std::fill(old + y * W, old + y * W + W, 0.0f);
  }
}

}  // namespace velmora::sim
