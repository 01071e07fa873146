#pragma once
// The wall clock and the local civil clock as one replaceable pair, so that whatever stamps
// records or anchors a calendar can be handed fixed readings in tests. Everything else reads the
// system through them.

#include <cstdint>
#include <functional>
#include <optional>

#include "system_time.h"

namespace velmora::platform {

struct Clocks {
  // Milliseconds since 1970-01-01 UTC; 0 before 1970.
  std::function<uint64_t()> unix_time_ms = platform::unix_time_ms;
  // One reading of the local civil time; none when the system cannot give one.
  std::function<std::optional<LocalTime>()> local_now = platform::local_now;
};

}  // namespace velmora::platform
