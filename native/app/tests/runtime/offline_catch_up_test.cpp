#include "offline_catch_up.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "long_tests.h"
#include "runner_fixtures.h"

namespace velmora::app {
namespace {

// Hours of time away: a minute each in a Sandbox world, capped at 12; an hour each in a Real
// world, capped at a leap year's 8,784.
TEST(ApplyOffline, HoursOfTimeAway) {
  constexpr double HOUR_MS = 3'600'000.0;
  const struct {
    const char* what;
    sim::WorldMode mode;
    double elapsed_ms;
    uint32_t hours;
  } cases[] = {
      {"Sandbox, a minute less 1 ms", sim::WorldMode::Sandbox, 59'999, 0},
      {"Sandbox, a minute", sim::WorldMode::Sandbox, 60'000, 1},
      {"Sandbox, 10,000,000 ms", sim::WorldMode::Sandbox, 10'000'000, 12},
      {"Real, an hour less 1 ms", sim::WorldMode::Real, HOUR_MS - 1, 0},
      {"Real, an hour", sim::WorldMode::Real, HOUR_MS, 1},
      {"Real, a year", sim::WorldMode::Real, 365 * 24 * HOUR_MS, 8'760},
      {"Real, two years", sim::WorldMode::Real, 2 * 365 * 24 * HOUR_MS, 8'784},
      {"NaN", sim::WorldMode::Sandbox, std::nan(""), 0},
      {"infinity", sim::WorldMode::Sandbox, std::numeric_limits<double>::infinity(), 0},
      {"zero", sim::WorldMode::Sandbox, 0.0, 0},
      {"negative", sim::WorldMode::Sandbox, -60'000.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Thousands of replayed hours take the sanitizer build too long; the cap rows run in full.
    if (velmora::test::SHORT_TESTS && c.hours > 12) continue;
    Runner r = shared_runner(c.mode);
    r.notices.push_back({"queued for next simulation tick", 1, records::CommandOutcome::Applied});
    const auto frame_before = r.frame();
    const sim::OfflineSummary summary = apply_offline(r, c.elapsed_ms);
    EXPECT_EQ(summary.hours, c.hours);
    EXPECT_EQ(r.world.colony_id, 1u);
    EXPECT_TRUE(r.spare_world);
    if (c.hours == 0) {
      EXPECT_EQ(summary, sim::OfflineSummary{});
      EXPECT_EQ(r.frame(), frame_before);
      EXPECT_EQ(r.snapshot_generation, 0u);
      EXPECT_EQ(r.notices.size(), 1u);
    } else {
      EXPECT_EQ(summary.elapsed_ms, static_cast<uint64_t>(c.elapsed_ms));
      EXPECT_EQ(r.snapshot_generation, 1u);
      EXPECT_EQ(r.frame()->generation, 1u);
      EXPECT_TRUE(r.notices.empty());
      for (const records::EventView& e : records::rows(r.frame()->events)) {
        EXPECT_EQ(e.id & records::NOTICE_ID_BIT, 0u);
      }
    }
  }
}

// A colony alone on its site catches up through its own World.
TEST(ApplyOffline, WorldOfItsOwn) {
  const struct {
    double elapsed_ms;
    uint32_t hours;
  } cases[] = {{59'999, 0}, {60'000, 1}, {10'000'000, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsed_ms);
    Runner r = Runner::new_default(7, fixed_clocks());
    const auto frame_before = r.frame();
    const sim::OfflineSummary summary = apply_offline(r, c.elapsed_ms);
    EXPECT_EQ(summary.hours, c.hours);
    EXPECT_FALSE(r.spare_world);
    EXPECT_TRUE(r.backend_log.empty());
    EXPECT_EQ(r.snapshot_generation, c.hours == 0 ? 0u : 1u);
    EXPECT_EQ(r.frame() == frame_before, c.hours == 0);
  }
}

}  // namespace
}  // namespace velmora::app
