#pragma once
// A colony's ants through the hours of a catch-up. They stand still, so an hour changes them only
// through their ages and their distance records, and only a death or an emergence changes which
// ants there are. Ages are brought up to date only where read (saturating adds of whole hours
// compose), no death test runs before the first hour in which an ant can die, and the distance
// records are carried only for the ants whose records still change. Without a record each
// function does an hour's plain work over every ant.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/world.h"

namespace velmora::sim {

struct OfflineAnts {
  // Hours not yet added to the age of every ant but the live queen, whose age is kept current.
  uint32_t lag = 0;
  // Whether what follows describes the ants as they stand; false after a death or an emergence.
  bool current = false;
  // The lag at which an ant other than the live queen first grows older than its lifespan.
  uint32_t first_death_lag = UINT32_MAX;
  // Whether there is an ant other than the live queen, and the oldest age among those ants as
  // stored (the lag not yet added).
  bool others = false;
  uint32_t oldest_other = 0;
  // post_step's records of the ants and the site's deposited corpses, unchanged while they are.
  AntStepRecord steps;
  uint64_t deposited = 0;
  // The rows whose distance records the last hour changed; the others stay as they are.
  std::vector<uint32_t> moving;
};

// Every ant grows an hour older.
void offline_ageing(World& world, OfflineAnts* ants);
// After the brood's hour, which began with `rows_before` ants: the deaths of old age. Returns the
// deaths.
uint32_t offline_deaths(World& world, OfflineAnts* ants, size_t rows_before);
// The end of the hour: World::post_step.
void offline_post_step(World& world, OfflineAnts* ants, bool had_ants, bool extinct_now,
                       size_t open_regions);
// At the end of the catch-up: every age brought up to date.
void offline_ants_done(Colony& colony, OfflineAnts* ants);

}  // namespace velmora::sim
