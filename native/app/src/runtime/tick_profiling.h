#pragma once
// Timing the session tick on a runner of its own, so that profiling never touches the server's
// world: nearest-rank percentiles of the tick's total, simulation and frame-build durations.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "runner.h"

namespace velmora::app {

struct TickPercentiles {
  Duration p50;
  Duration p95;
  Duration p99;
  Duration max;
  friend bool operator==(const TickPercentiles&, const TickPercentiles&) = default;
};

struct ProfileReport {
  TickPercentiles total_step;
  TickPercentiles simulation;
  TickPercentiles snapshot_build;
  uint64_t seed = 0;
  uint64_t ant_count = 0;  // ant views of the frame after the warm-up
  uint64_t warmup_ticks = 0;
  uint64_t sampled_ticks = 0;
  uint16_t width = 0;  // the playable size of that frame
  uint16_t height = 0;
};

// Sorts the durations and picks the p-th percentile at index (n * p + 99) / 100 - 1 and the
// maximum at n - 1. At least one duration.
TickPercentiles nearest_rank_percentiles(std::vector<Duration> durations);

// Builds the default world for the seed on a fresh runner, runs `warmup` ticks, then times
// `sampled` more; none when `sampled` is 0.
std::optional<ProfileReport> profile_ticks(uint64_t seed, uint64_t warmup, uint64_t sampled);

}  // namespace velmora::app
