/*
 * Checks how percentiles are picked from a set of tick durations and how a profiling run reports
 * on a world of its own. The durations go in shuffled, so a pick cannot lean on the order of its
 * input. The profiling test keeps a second runner beside the call and compares its hash, frame and
 * generation afterwards, while the report is held against a fresh default world of the same seed.
 */
#include "tick_profiling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "ecosystem/construction.h"
#include "runner_fixtures.h"
#include "session_tick.h"

namespace velmora::app {
namespace {

// Durations 1..n microseconds, shuffled; nanoseconds alone decide the order within a second.
std::vector<Duration> shuffled_durations(uint32_t n) {
  std::vector<Duration> d;
  for (uint32_t i = 1; i <= n; ++i) d.push_back({i / 1000, (i % 1000) * 1'000'000});
  std::mt19937 rng(n);
  std::shuffle(d.begin(), d.end(), rng);
  return d;
}

Duration nth_smallest(uint32_t k) { return {k / 1000, (k % 1000) * 1'000'000}; }

// The rank is the share of n rounded up: for n = 20, p95 is rank 19, but p99 is 19.8 and so rank
// 20, the same as max.
TEST(NearestRankPercentiles, Picks) {
  const struct {
    uint32_t n, p50, p95, p99, max;
  } cases[] = {{1, 1, 1, 1, 1},
               {20, 10, 19, 20, 20},
               {100, 50, 95, 99, 100},
               {2500, 1250, 2375, 2475, 2500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const TickPercentiles t = nearest_rank_percentiles(shuffled_durations(c.n));
    EXPECT_EQ(t.p50, nth_smallest(c.p50));
    EXPECT_EQ(t.p95, nth_smallest(c.p95));
    EXPECT_EQ(t.p99, nth_smallest(c.p99));
    EXPECT_EQ(t.max, nth_smallest(c.max));
  }
}

TEST(ProfileTicks, NoSampledTicksNoReport) { EXPECT_FALSE(profile_ticks(7, 0, 0)); }

TEST(ProfileTicks, ReportsTheFreshWorldAndLeavesOtherRunnersAlone) {
  Runner live = Runner::new_default(7, fixed_clocks());
  tick_active(live, true, false, true);
  // Read after the tick and before profiling, so a later difference can only come from
  // profile_ticks.
  const uint64_t digest = live.world.state_hash();
  const auto frame = live.frame();

  const auto report = profile_ticks(7, 0, 3);
  ASSERT_TRUE(report);
  const sim::World fresh = sim::default_world(7, 1);
  EXPECT_EQ(report->ant_count, fresh.ants.size());
  EXPECT_EQ(report->width, 554);
  EXPECT_EQ(report->height, 312);
  EXPECT_EQ(report->seed, 7u);
  EXPECT_EQ(report->warmup_ticks, 0u);
  EXPECT_EQ(report->sampled_ticks, 3u);
  EXPECT_LE(report->total_step.p50, report->total_step.max);
  EXPECT_LE(report->simulation.max, report->total_step.max);

  EXPECT_EQ(live.world.state_hash(), digest);
  EXPECT_EQ(live.frame(), frame);
  EXPECT_EQ(live.snapshot_generation, 1u);
}

}  // namespace
}  // namespace velmora::app
