/*
 * Runs the pheromone arithmetic and the byte hash on private data, then turns summed seconds into
 * counters. The tick part copies the world's layers and tick number once, so stepping it leaves
 * the world unchanged; each step decays before it diffuses.
 */
#include "floor.h"

#include <algorithm>

#include "fnv1a.h"
#include "world/pheromone.h"

namespace velmora::bench {

using namespace velmora::sim;

TickFloor::TickFloor(const World& w)
    : layers_{Layer{w.trail.values.vector(), std::vector<float>(GRID_CELLS), w.trail.decay,
                    w.trail.diffusion_rate},
              Layer{w.alarm.values.vector(), std::vector<float>(GRID_CELLS), w.alarm.decay,
                    w.alarm.diffusion_rate},
              Layer{w.nest.values.vector(), std::vector<float>(GRID_CELLS), w.nest.decay,
                    w.nest.diffusion_rate}},
      tick_(w.site.tick) {}

void TickFloor::step() {
  for (Layer& l : layers_) {
    for (float& v : l.values) v *= l.decay;
  }
  // Tested before the increment: with a period of 5, a floor built at tick 7 first diffuses on its
  // fourth step, at tick 10.
  if (tick_ % DIFFUSION_EVERY == 0) {
    constexpr size_t W = MAP_WIDTH;
    for (Layer& l : layers_) {
      // keep + 4q = 1, so spreading alone neither adds nor removes pheromone. At rate 0.2 a lone
      // cell of 10 keeps 8 and gives 0.5 to each neighbour.
      const float q = l.rate * 0.25f;
      const float keep = 1.0f - l.rate;
      const float* in = l.values.data();
      float* out = l.work.data();
      // The border cells are left out: a few hundred of the grid's 172,848.
      for (size_t i = W + 1; i + W + 1 < GRID_CELLS; ++i) {
        const float acc = in[i] * keep + (in[i - W] + in[i - 1] + in[i + 1] + in[i + W]) * q;
        out[i] = std::min(acc, PHEROMONE_CAP);
      }
      l.values.swap(l.work);
    }
  }
  ++tick_;
  benchmark::DoNotOptimize(layers_[0].values.data());
  benchmark::ClobberMemory();
}

DigestFloor::DigestFloor(uint64_t bytes) : bytes_(bytes) {
  for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<uint8_t>(i * 31 + 7);
}

uint64_t DigestFloor::hash() const {
  Fnv1a h;
  h.bytes(bytes_);
  return h.value();
}

void report_floor(benchmark::State& state, double subject_seconds, double floor_seconds) {
  const double n = static_cast<double>(state.iterations());
  // Both arguments are totals over the whole run: 0.02 s over 1,000 iterations reads 20.
  state.counters["floor_us"] = n > 0 ? floor_seconds / n * 1e6 : 0.0;
  state.counters["vs_floor"] = floor_seconds > 0 ? subject_seconds / floor_seconds : 0.0;
}

}  // namespace velmora::bench
