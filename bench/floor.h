#pragma once
// The floors the tick and the digest are judged against: the work no implementation of them can
// avoid, written as plain flat loops over the same data. A benchmark times its subject and its
// floor in the same run, interleaved, so the ratio holds on a busy machine too.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "world/world.h"

namespace velmora::bench {

// The pheromone work of a tick: the three layers decay every tick, and every fifth tick each
// takes one five-point diffusion pass.
class TickFloor {
 public:
  explicit TickFloor(const sim::World& w);
  void step();

 private:
  struct Layer {
    std::vector<float> values;
    std::vector<float> work;
    float decay;
    float rate;
  };
  std::array<Layer, 3> layers_;
  uint64_t tick_;
};

// FNV-1a over a buffer as long as the digest's input.
class DigestFloor {
 public:
  explicit DigestFloor(uint64_t bytes);
  uint64_t hash() const;

 private:
  std::vector<uint8_t> bytes_;
};

// Wall time of one call of `fn`, in seconds.
template <typename Fn>
double seconds_of(Fn&& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sets the floor's time per iteration (microseconds) and the subject's time as a multiple of it.
void report_floor(benchmark::State& state, double subject_seconds, double floor_seconds);

}  // namespace velmora::bench
