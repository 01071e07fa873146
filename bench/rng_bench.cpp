/*
 * Times one random draw per iteration, first from a seeded generator object, then from a function
 * keyed by its arguments.
 */
#include <benchmark/benchmark.h>

#include "core/rng.h"

namespace {

void BM_ColonyRngNext(benchmark::State& state) {
  auto rng = velmora::sim::ColonyRng::from_seed(12345);
  for (auto _ : state) benchmark::DoNotOptimize(rng.next_u64());
}
BENCHMARK(BM_ColonyRngNext);

void BM_KeyedRandom(benchmark::State& state) {
  uint64_t tick = 0;
  // Incrementing first makes the keys run 1, 2, 3, so successive calls never share arguments.
  for (auto _ : state) benchmark::DoNotOptimize(velmora::sim::keyed_random(12345, ++tick, 7, 3));
}
BENCHMARK(BM_KeyedRandom);

}  // namespace
