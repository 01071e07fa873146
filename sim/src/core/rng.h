#pragma once
// The random sources of the simulation. ColonyRng is each colony's saved sequence generator
// (PCG XSL RR 128/64); keyed draws are pure functions of the site seed, the site tick and fixed
// keys; SplitMix64 serves the construction-time algorithms.

#include <cstdint>

#include "numeric.h"

namespace velmora::sim {

class ColonyRng {
 public:
  static ColonyRng from_seed(uint64_t seed);
  // A generator with the given raw fields, as saved; the increment is used exactly as given.
  static ColonyRng from_parts(u128 state, u128 increment) {
    ColonyRng r;
    r.state = state;
    r.increment = increment;
    return r;
  }

  uint64_t next_u64();

  // The low 32 bits as a 32-bit float times 2^-32. Rounding can make this exactly 1.0, so it is
  // never an index.
  float next_unit_f32();
  // The whole output as a 64-bit float times 2^-64.
  double next_unit_f64();
  // An index in [0, n): the whole output modulo n. n must not be 0 (0 is returned then).
  uint64_t next_index_u64(uint64_t n);

  friend bool operator==(const ColonyRng&, const ColonyRng&) = default;

  u128 state = 0;
  u128 increment = 1;
};

// Unit float of a raw output, as the colony draws use it (low 32 bits, times 2^-32).
float unit_f32(uint64_t output);
double unit_f64(uint64_t output);

// One SplitMix64 step: advances state and returns the mixed output.
uint64_t splitmix_next(uint64_t& state);

// The per-tick keyed draw of a site: the first output of ColonyRng::from_seed of a key mixed
// from a, b, the site seed and the site tick.
uint64_t keyed_random(uint64_t site_seed, uint64_t site_tick, uint64_t a, uint64_t b);

inline constexpr uint64_t GOLDEN_GAMMA = 0x9E3779B97F4A7C15ull;

}  // namespace velmora::sim
