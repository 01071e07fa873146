#pragma once
// The world the simulation benchmarks share: the default world for a fixed seed (the standard
// map with one established colony), and a trail laid along the surface so the grid passes have
// non-zero cells to work on.

#include <benchmark/benchmark.h>

#include "world/world.h"

namespace velmora::bench {

inline constexpr uint64_t BENCH_SEED = 12345;

sim::World standard_ground();

// The standard ground grown to 500 ants, the newcomers foragers at the nest, settled for a few
// ticks: the full-grid pheromone passes dominate a tick.
sim::World standard_colony();

// Labels a benchmark with the digest of the world it ran, so a speed change that also changes
// behaviour shows in the output.
void label_with_digest(benchmark::State& state, const sim::World& w);

}  // namespace velmora::bench
