#include "world/pheromone.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <span>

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
// does, while each cell is written once. Writes the columns [from, to) of the row.
template <bool TOP, bool BOTTOM>
void diffuse_row(const float* __restrict above, const float* __restrict row,
                 const float* __restrict below, float* __restrict out, float keep, float q,
                 uint32_t from = 0, uint32_t to = MAP_WIDTH) {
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
  if (from >= to) return;
  uint32_t x = from;
  if (x == 0) {
    cell(0);
    x = 1;
  }
  const uint32_t inner_end = std::min(to, LAST);
  if (TOP || BOTTOM) {
    for (; x < inner_end; ++x) cell(x);
  } else {
    // The bulk of the grid: no edge in any direction.
    for (; x < inner_end; ++x) {
      float acc = 0.0f;
      acc += above[x] * q;
      acc += row[x - 1] * q;
      acc += row[x] * keep;
      acc += row[x + 1] * q;
      acc += below[x] * q;
      out[x] = acc > PHEROMONE_CAP ? PHEROMONE_CAP : acc;
    }
  }
  if (to == MAP_WIDTH) cell(LAST);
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

namespace {

// Multiplies columns [from, to) of a row by `f`.
void decay_pheromone_run(float* row, uint32_t from, uint32_t to, float f) {
  for (uint32_t x = from; x < to; ++x) row[x] *= f;
}

// +0.0 times a factor is +0.0 only for a finite factor that is not negative.
bool pheromone_factor_keeps_zero(float f) {
  return f >= 0.0f && f <= std::numeric_limits<float>::max();
}

// A bound of the cells after those of the surface band are multiplied by `surface_decay` and the
// others by `decay`, from `bound` of the cells before. Rounding to nearest is monotone, so for
// factors that are not negative no product rounds above the bound times the larger factor,
// rounded; a factor that may turn a cell's sign, and INF times 0, leave no bound.
float pheromone_bound_after_decay(float bound, float surface_decay, float decay) {
  constexpr float NONE = std::numeric_limits<float>::infinity();
  if (!pheromone_factor_keeps_zero(surface_decay) || !pheromone_factor_keeps_zero(decay)) {
    return NONE;
  }
  const float scaled = bound * std::max(surface_decay, decay);
  return scaled == scaled ? scaled : NONE;
}

// A bound of the cells after a diffusion pass at `rate`, from `bound` of the cells before. For a
// rate in [0, 1] each sum takes five shares of cells no larger than the bound whose factors add
// up to 1 within a rounding, so a sum rises above the bound by at most six roundings: a few
// units in the last place of a normal bound, and a few of the smallest denormal when the shares
// are denormal, where rounding is not relative. The margin covers both with room to spare.
// Whatever the rate, the pass caps every number it writes.
float pheromone_bound_after_diffusion(float bound, float rate) {
  if (!(rate >= 0.0f && rate <= 1.0f)) return PHEROMONE_CAP;
  const float grown = bound * 1.0001f + 1e-30f;
  return grown < PHEROMONE_CAP ? grown : PHEROMONE_CAP;
}

}  // namespace

// The passes over a layer's cells, which keep what the cells know of themselves as they go.
struct PheromoneStep {
  static void diffuse(PheromoneLayer& layer) {
    PheromoneCells& now = layer.values;
    if (now.cells_.size() != GRID_CELLS || layer.scratch.cells_.size() != GRID_CELLS) {
      // The plain pass, which refuses it.
      diffuse_grid(now.cells_, layer.scratch.cells_, layer.diffusion_rate);
      return;
    }
    assert(now.knowledge_holds() && layer.scratch.knowledge_holds());
    diffuse_runs(layer, /*every_cell=*/false, [&](uint32_t y) { return now.runs_[y]; });
  }

  static void advance(PheromoneLayer& layer, float surface_decay, bool diffuse) {
    using Run = PheromoneCells::Run;
    PheromoneCells& now = layer.values;
    PheromoneCells& work = layer.scratch;
    std::vector<float>& values = now.cells_;
    if (values.size() != GRID_CELLS || (diffuse && work.cells_.size() != GRID_CELLS)) {
      advance_plainly(layer, surface_decay, diffuse);
      return;
    }
    assert(now.knowledge_holds() && work.knowledge_holds());
    constexpr uint32_t W = MAP_WIDTH;
    // A factor that turns +0.0 into something else reaches every cell.
    const bool every_cell =
        !pheromone_factor_keeps_zero(surface_decay) || !pheromone_factor_keeps_zero(layer.decay);
    float* v = values.data();
    // Decays row y where it may hold anything but +0.0; returns the run that may still.
    auto decay_row = [&](uint32_t y) {
      const Run r = every_cell ? Run{0, static_cast<uint16_t>(W)} : now.runs_[y];
      if (r.lo == r.hi) return Run{};
      float* row = v + size_t{y} * W;
      decay_pheromone_run(row, r.lo, r.hi, y < SURFACE_ROWS ? surface_decay : layer.decay);
      return PheromoneCells::trimmed_run(row, r.lo, r.hi);
    };
    now.bound_ = pheromone_bound_after_decay(now.bound_, surface_decay, layer.decay);
    if (!diffuse) {
      for (uint32_t y = 0; y < MAP_HEIGHT; ++y) now.runs_[y] = decay_row(y);
      return;
    }
    diffuse_runs(layer, every_cell, decay_row);
  }

 private:
  // One diffusion pass over a whole grid. `ready_row(y)` readies row y of the cells for it (the
  // tick decays it there) and returns the run that may hold anything but +0.0 after;
  // `every_cell` says whether that may be any cell of the row.
  template <class ReadyRow>
  static void diffuse_runs(PheromoneLayer& layer, bool every_cell, ReadyRow&& ready_row) {
    using Run = PheromoneCells::Run;
    PheromoneCells& now = layer.values;
    PheromoneCells& work = layer.scratch;
    std::vector<float>& values = now.cells_;
    constexpr uint32_t W = MAP_WIDTH;
    const float* v = values.data();
    const float q = layer.diffusion_rate * 0.25f;
    const float keep = 1.0f - layer.diffusion_rate;
    // A cell whose own value, both neighbours in its row and the cells above and below are all
    // +0.0 sums +0.0 shares onto +0.0, which is +0.0 for any finite shares: only the columns of
    // the runs of the rows above and below, and of its own run widened by one, may take a value.
    const bool runs_bound_reach = !every_cell && std::isfinite(q) && std::isfinite(keep);
    const auto join = [](Run a, Run b) {
      if (a.lo == a.hi) return b;
      if (b.lo == b.hi) return a;
      return Run{std::min(a.lo, b.lo), std::max(a.hi, b.hi)};
    };
    const auto widened = [](Run r) {
      if (r.lo == r.hi) return r;
      return Run{static_cast<uint16_t>(r.lo > 0 ? r.lo - 1 : 0),
                 static_cast<uint16_t>(std::min<uint32_t>(r.hi + 1u, MAP_WIDTH))};
    };
    // Per row: the run that may hold anything but +0.0 once readied, and after the diffusion.
    std::array<Run, MAP_HEIGHT> decayed{};
    std::array<Run, MAP_HEIGHT> diffused{};
    float* out = work.cells_.data();
    // Row y diffuses once rows y - 1, y and y + 1 are readied, as they would be by a decay pass
    // over the whole grid before the diffusion.
    decayed[0] = ready_row(0);
    for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
      const bool last = y + 1 == MAP_HEIGHT;
      if (!last) decayed[y + 1] = ready_row(y + 1);
      const size_t i = size_t{y} * W;
      float* o = out + i;
      // The pass leaves +0.0 wherever it does not write; the buffer usually holds it already.
      const Run stale = work.runs_[y];
      if (stale.lo < stale.hi) std::fill(o + stale.lo, o + stale.hi, 0.0f);
      Run reach{0, static_cast<uint16_t>(W)};
      if (runs_bound_reach) {
        reach = join(join(y > 0 ? decayed[y - 1] : Run{}, widened(decayed[y])),
                     last ? Run{} : decayed[y + 1]);
        if (reach.lo == reach.hi) continue;
      }
      if (y == 0) {
        diffuse_row<true, false>(nullptr, v, v + W, o, keep, q, reach.lo, reach.hi);
      } else if (last) {
        diffuse_row<false, true>(v + i - W, v + i, nullptr, o, keep, q, reach.lo, reach.hi);
      } else {
        diffuse_row<false, false>(v + i - W, v + i, v + i + W, o, keep, q, reach.lo, reach.hi);
      }
      diffused[y] = PheromoneCells::trimmed_run(o, reach.lo, reach.hi);
    }
    values.swap(work.cells_);
    now.runs_ = diffused;
    now.bound_ = pheromone_bound_after_diffusion(now.bound_, layer.diffusion_rate);
    // The buffer is all zero between passes: outside the readied runs it already is.
    float* old = work.cells_.data();
    for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
      float* row = old + size_t{y} * W;
      std::fill(row + decayed[y].lo, row + decayed[y].hi, 0.0f);
    }
    work.runs_ = {};
    work.bound_ = 0.0f;
  }

  // A layer that is not a whole grid: the plain passes, which decay what there is and refuse to
  // diffuse; then the knowledge is learnt again from the cells.
  static void advance_plainly(PheromoneLayer& layer, float surface_decay, bool diffuse) {
    const std::span<float> all(layer.values.cells_);
    const size_t band = std::min(all.size(), size_t{SURFACE_ROWS} * MAP_WIDTH);
    decay_grid(all.first(band), surface_decay);
    decay_grid(all.subspan(band), layer.decay);
    if (diffuse) diffuse_grid(layer.values.cells_, layer.scratch.cells_, layer.diffusion_rate);
    layer.values.relearn();
    layer.scratch.relearn();
  }
};

void diffuse_pheromone(PheromoneLayer& layer) { PheromoneStep::diffuse(layer); }

void advance_pheromone(PheromoneLayer& layer, float surface_decay, bool diffuse) {
  PheromoneStep::advance(layer, surface_decay, diffuse);
}

}  // namespace velmora::sim
