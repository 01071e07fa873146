#pragma once
// What replaying time away did to a colony; every catch-up returns one.

#include <cstdint>

namespace velmora::sim {

// The counters saturate. All zero when no hour was replayed.
struct OfflineReport {
  uint64_t elapsed_ms = 0;
  uint32_t eggs_laid = 0;
  uint32_t workers_emerged = 0;
  uint32_t food_delivered = 0;  // units put in the granary in the last hour
  uint32_t ant_deaths = 0;      // of old age
  uint32_t hours = 0;
  friend constexpr bool operator==(const OfflineReport&, const OfflineReport&) = default;
};
// When a catch-up runs the grid work that nothing reads before its last hour (the soil's
// relaxation and the temperature and microbe grids): all in the last hour, also passing over the
// work of any hour that would leave its grids and ants as they were, or hour by hour as a
// calendar step would, every hour doing all its work. Both leave the same world, bit for bit;
// hour by hour is the plain sequence the other is held to.
enum class OfflineGridWork : uint8_t { InTheLastHour, HourByHour };

// The session runtime's name for the same record.
using OfflineSummary = OfflineReport;

}  // namespace velmora::sim
