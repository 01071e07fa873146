#pragma once
// Time away replayed in whole hours: what a catch-up reports, and the coarse hour of a colony's
// brood and of its ants that every catch-up runs once per replayed hour.

#include <cstdint>

#include "tick/offline_ants.h"
#include "world/offline_report.h"
#include "world/world.h"

namespace velmora::sim {

// A coarse hour stands for this many calendar steps.
inline constexpr uint32_t OFFLINE_HOUR_STEPS = 600;

// Each forager brings in two units of food an hour away.
inline constexpr uint32_t OFFLINE_UNITS_PER_FORAGER_HOUR = 2;

// The whole hours of `elapsed_ms` (finite and positive) on a site of the given pace: up to a
// leap year of hours where the calendar runs at least twice as slowly as the ticks, half a day
// where it takes a calendar step every tick.
uint32_t offline_hours(double elapsed_ms, uint64_t pace);

// The soil relaxations hour `h` of `hours` runs (SharedSite::offline_hour's `settle_hours`).
constexpr uint32_t offline_settle_hours(uint32_t h, uint32_t hours, OfflineGridWork grids) {
  if (grids == OfflineGridWork::HourByHour) return 1;
  return h == hours ? hours : 0;
}

struct OfflineBroodHour {
  uint32_t eggs_laid = 0;
  uint32_t workers_emerged = 0;
};

// One coarse hour of the colony: every ant ages an hour, the queen lays, the larvae are fed and
// the brood develops. Returns the eggs laid and the workers that emerged.
// With a record of the ants, their ageing is left to it. Nothing in a catch-up places or removes
// an upgrade, so after its first hour the colony's heaters are read as the hour before left them.
OfflineBroodHour offline_hour_brood(World& world, OfflineAnts* ants = nullptr,
                                    bool first_hour = true);
// The deaths of old age after a coarse hour. Returns the deaths.
uint32_t offline_hour_ants(World& world);

}  // namespace velmora::sim
