#pragma once
// The timing tools: the live runner's last tick, and percentiles over an isolated runner.

#include <cstdint>

#include "runner.h"
#include "strict_json.h"
#include "tick_profiling.h"

namespace velmora::mcp {

// The warm-up before a profile's samples, so that they measure a settled world.
inline constexpr uint64_t PROFILE_WARMUP_TICKS = 64;

// Whole microseconds; a remainder below one microsecond is dropped.
uint64_t to_micros(const app::Duration& d);

Json performance_metrics_payload(const app::Runner& runner);

// Profiles `ticks` (at least 1) ticks of the default world of `seed` on a runner of its own.
Json performance_profile_payload(uint64_t seed, uint64_t ticks);

// The payload of a finished report.
Json profile_report_json(const app::ProfileReport& report);

}  // namespace velmora::mcp
