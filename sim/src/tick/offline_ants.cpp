#include "tick/offline_ants.h"

#include <algorithm>
#include <bit>

#include "numeric.h"
#include "tick/offline.h"
#include "tick/upkeep.h"

namespace velmora::sim {
namespace {

constexpr size_t NO_ROW = SIZE_MAX;

// The live queen's row, whose age is kept current, or none.
size_t kept_row(const Colony& c) { return c.ants.is_live(c.queen) ? c.queen.row : NO_ROW; }

uint32_t steps_of(uint32_t hours) { return sat_u32(uint64_t{hours} * OFFLINE_HOUR_STEPS); }

// Adds the lag to the ages of the first `rows` ants but the live queen's.
void bring_ages_up(Colony& w, OfflineAnts& lazy, size_t rows) {
  if (lazy.lag == 0) return;
  const uint32_t add = steps_of(lazy.lag);
  const size_t kept = kept_row(w);
  std::vector<uint32_t>& age = w.ants.age;
  for (size_t j = 0; j < rows && j < age.size(); ++j) {
    if (j != kept) age[j] = sat_add(age[j], add);
  }
  lazy.lag = 0;
}

// Everything the record keeps, from the ants as they stand, in the hour's post_step: each ant's
// distance records are carried once here.
void take_stock(World& w, OfflineAnts& lazy) {
  bring_ages_up(w, lazy, w.ants.size());
  w.grow_scratch();
  lazy.moving.clear();
  lazy.steps = w.record_ant_steps(&lazy.moving);

  const AntStore& a = w.ants;
  const size_t kept = kept_row(w);
  lazy.others = false;
  lazy.oldest_other = 0;
  lazy.first_death_lag = UINT32_MAX;
  for (size_t j = 0; j < a.size(); ++j) {
    if (j == kept) continue;
    lazy.others = true;
    lazy.oldest_other = std::max(lazy.oldest_other, a.age[j]);
    // An age can pass any lifespan but the largest; the first lag that takes it past.
    if (a.lifespan[j] == UINT32_MAX) continue;
    const uint32_t lag =
        a.age[j] > a.lifespan[j] ? 0 : (a.lifespan[j] - a.age[j]) / OFFLINE_HOUR_STEPS + 1;
    lazy.first_death_lag = std::min(lazy.first_death_lag, lag);
  }
  lazy.deposited = 0;
  for (uint8_t d : w.site.corpses.deposited) lazy.deposited += d != 0 ? 1 : 0;
  lazy.current = true;
}

// An hour of the distance records of the ants whose records still change; an ant whose records
// an hour left as they were keeps them from then on, its step being the same every hour.
void carry_moving(World& w, OfflineAnts& lazy) {
  AntStore& a = w.ants;
  size_t kept = 0;
  for (const uint32_t j : lazy.moving) {
    const uint32_t remainder_before = std::bit_cast<uint32_t>(a.distance_remainder[j]);
    const uint64_t walked_before = a.distance_walked[j];
    walk_ant(a, j);
    if (std::bit_cast<uint32_t>(a.distance_remainder[j]) != remainder_before ||
        a.distance_walked[j] != walked_before) {
      lazy.moving[kept++] = j;
    }
  }
  lazy.moving.resize(kept);
}

}  // namespace

void offline_ageing(World& w, OfflineAnts* lazy) {
  if (lazy == nullptr) {
    for (uint32_t& age : w.ants.age) age = sat_add(age, OFFLINE_HOUR_STEPS);
    return;
  }
  lazy->lag = sat_inc(lazy->lag);
  if (const size_t kept = kept_row(w); kept != NO_ROW) {
    w.ants.age[kept] = sat_add(w.ants.age[kept], OFFLINE_HOUR_STEPS);
  }
}

uint32_t offline_deaths(World& w, OfflineAnts* lazy, size_t rows_before) {
  if (lazy == nullptr) return offline_hour_ants(w);
  // Workers that emerged this hour are new rows at their true age of 0.
  if (w.ants.size() != rows_before) {
    bring_ages_up(w, *lazy, rows_before);
    lazy->current = false;
  }
  if (lazy->current) {
    const size_t kept = kept_row(w);
    const bool queen_due = kept != NO_ROW && w.ants.age[kept] > w.ants.lifespan[kept];
    if (!queen_due && lazy->lag < lazy->first_death_lag) return 0;
  }
  bring_ages_up(w, *lazy, w.ants.size());
  const uint32_t deaths = offline_hour_ants(w);
  if (deaths != 0) lazy->current = false;
  return deaths;
}

void offline_post_step(World& w, OfflineAnts* lazy, bool had_ants, bool extinct_now,
                       size_t open_regions) {
  if (lazy == nullptr) {
    w.post_step(had_ants, extinct_now, open_regions);
    return;
  }
  if (lazy->current) {
    carry_moving(w, *lazy);
  } else {
    take_stock(w, *lazy);
  }
  AntStepRecord steps = lazy->steps;
  steps.oldest_age = lazy->others ? sat_add(lazy->oldest_other, steps_of(lazy->lag)) : 0;
  if (const size_t kept = kept_row(w); kept != NO_ROW) {
    steps.oldest_age = std::max(steps.oldest_age, w.ants.age[kept]);
  }
  w.post_step(had_ants, extinct_now, open_regions, steps, lazy->deposited);
}

void offline_ants_done(Colony& w, OfflineAnts* lazy) {
  if (lazy != nullptr) bring_ages_up(w, *lazy, w.ants.size());
}

}  // namespace velmora::sim
