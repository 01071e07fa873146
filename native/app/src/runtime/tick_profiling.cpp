/*
 * Runs the session tick repeatedly on a private runner and sums up its cost as percentiles. The
 * warm-up ticks are run first and not timed; the frame they leave supplies the ant count and size
 * of the report. After each sampled tick the three durations are copied out of the runner's step
 * timings, and each series is then ranked separately.
 */
#include "tick_profiling.h"

#include <algorithm>

#include "ecosystem/construction.h"
#include "session_tick.h"

namespace velmora::app {

TickPercentiles nearest_rank_percentiles(std::vector<Duration> durations) {
  std::sort(durations.begin(), durations.end());
  const uint64_t n = durations.size();
  const auto at = [&](uint64_t p) {
    // This is n * p / 100 rounded up. With 10 durations, p 50 gives (500 + 99) / 100 = 5, so index
    // 4, and p 95 gives (950 + 99) / 100 = 10, so index 9, the slowest one.
    const uint64_t rank = (n * p + 99) / 100;
    return durations[rank == 0 ? 0 : rank - 1];
  };
  return {at(50), at(95), at(99), durations[n - 1]};
}

std::optional<ProfileReport> profile_ticks(uint64_t seed, uint64_t warmup, uint64_t sampled) {
  if (sampled == 0) return std::nullopt;
  Runner runner = Runner::from_world(sim::default_world(seed, 1));
  for (uint64_t i = 0; i < warmup; ++i) tick_active(runner, true, false, true);

  ProfileReport report;
  report.seed = seed;
  report.warmup_ticks = warmup;
  report.sampled_ticks = sampled;
  const auto frame = runner.frame();
  report.ant_count = records::rows(frame->ants).size();
  report.width = frame->width;
  report.height = frame->height;

  std::vector<Duration> total, simulation, snapshot_build;
  // Caps only the memory taken up front; a longer run still records every sample and lets the
  // vectors grow.
  const size_t reserve = static_cast<size_t>(std::min<uint64_t>(sampled, 1'000'000));
  total.reserve(reserve);
  simulation.reserve(reserve);
  snapshot_build.reserve(reserve);
  for (uint64_t i = 0; i < sampled; ++i) {
    tick_active(runner, true, false, true);
    // The timings are copied before the next tick_active call can replace them.
    total.push_back(runner.step_timings.total);
    simulation.push_back(runner.step_timings.simulation);
    snapshot_build.push_back(runner.step_timings.snapshot_build);
  }
  // Each series is sorted by itself, so the p95 of the total and the p95 of the simulation may
  // come from different ticks and need not add up.
  report.total_step = nearest_rank_percentiles(std::move(total));
  report.simulation = nearest_rank_percentiles(std::move(simulation));
  report.snapshot_build = nearest_rank_percentiles(std::move(snapshot_build));
  return report;
}

}  // namespace velmora::app
