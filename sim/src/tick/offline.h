#pragma once
// Time away replayed in whole hours: what a catch-up reports, and the coarse hour of a colony's
// brood and of its ants that every catch-up runs once per replayed hour.

#include <cstdint>

#include "world/world.h"

namespace velmora::sim {

// What a catch-up did; the counters saturate.
struct OfflineReport {
  uint64_t elapsed_ms = 0;
  uint32_t eggs_laid = 0;
  uint32_t workers_emerged = 0;
  uint32_t food_delivered = 0;
  uint32_t ant_deaths = 0;
  uint32_t hours = 0;
  friend constexpr bool operator==(const OfflineReport&, const OfflineReport&) = default;
};
// The session runtime's name for the same record.
using OfflineSummary = OfflineReport;

struct OfflineBroodHour {
  uint32_t eggs_laid = 0;
  uint32_t workers_emerged = 0;
};

// One coarse hour of the queen's laying and the brood's development.
OfflineBroodHour offline_hour_brood(World& world);
// One coarse hour of the ants: ageing, and the deaths of old age. Returns the deaths.
uint32_t offline_hour_ants(World& world);

}  // namespace velmora::sim
