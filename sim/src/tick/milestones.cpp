// The colony's one-shot milestones and its weather notices, checked at the end of every tick
// that owns the site. Awards count only for a colony that earns points; the events are logged
// either way.

#include <algorithm>

#include "ground/open_regions.h"
#include "numeric.h"
#include "tick/tick_phases.h"

namespace velmora::sim {

namespace {

// Each award is the point value placed in the Milestone beside its event kind; plain notices carry
// 0 instead.
constexpr uint32_t FIRST_EGG_AWARD = 5;
constexpr uint32_t FIRST_WORKER_AWARD = 10;
constexpr uint32_t FIRST_TRAIL_AWARD = 10;
constexpr uint32_t FIRST_CHAMBER_AWARD = 10;
constexpr uint32_t FIRST_MIDDEN_AWARD = 10;
constexpr uint32_t POP100_AWARD = 10;
constexpr uint32_t WINTER_SURVIVED_AWARD = 50;
constexpr uint32_t FIRST_DIG_AWARD = 5;
constexpr uint32_t FIRST_PREDATOR_AWARD = 10;
constexpr uint32_t NUPTIAL_FLIGHT_AWARD = 100;

// A trail this strong is the colony's first.
constexpr float STRONG_TRAIL = 0.3f;

// A nuptial flight: from the third year, once a year in Summer, with at least ten alates in the
// top 24 rows (below 192 eighths) and a warm surface. The alates leave 30 ticks later.
constexpr uint64_t FLIGHTS_FROM_YEAR = 2;
constexpr size_t ALATES_FOR_FLIGHT = 10;
constexpr float ALATE_NEAR_SURFACE_BELOW = 192.0f;
constexpr float FLIGHT_WARMTH_C = 20.0f;
// While this countdown runs, check_nuptial_flight returns at its first test, so no second flight
// can start.
constexpr uint32_t FLIGHT_TICKS = 30;

// The rows and half-width of the entrance's flood watch.
constexpr uint32_t FLOOD_WATCH_FIRST_ROW = 21;
// Both rows are included: rows 21 to 25 and two columns either side of the entrance make a watch
// of 5 x 5 tiles, with FLOOD_RISK_ROW in the middle.
constexpr uint32_t FLOOD_WATCH_LAST_ROW = 25;
constexpr int32_t FLOOD_WATCH_REACH = 2;
constexpr uint16_t FLOOD_RISK_ROW = 23;

// Sets the one-shot flag through the reference and logs the event with its award. The flag is not
// tested here, so a caller must check that it is still 0, or the award is pushed again.
void reach(World& w, uint8_t& reached, TilePos at, uint32_t award, WorldEventKind kind) {
  reached = 1;
  push_milestone_event(w.events, w.observation_points, w.earns_points, w.site.tick,
                       Milestone{at.x, at.y, award, kind});
}

// Takes the same route as a milestone but with an award of 0 and no flag; check_weather_notices
// keeps the state that stops repeats.
void notice(World& w, TilePos at, WorldEventKind kind) {
  push_milestone_event(w.events, w.observation_points, w.earns_points, w.site.tick,
                       Milestone{at.x, at.y, 0, kind});
}

// The tile of the lowest-row ant that is not the living queen, or none if she is alone. The
// queen's row counts only while her handle is live: after a death the last ant moves into the
// freed row, so a stale row could hide a worker.
std::optional<TilePos> first_worker_tile(const World& w) {
  const AntStore& a = w.ants;
  const bool queen_alive = a.is_live(w.queen);
  for (size_t r = 0; r < a.size(); ++r) {
    if (queen_alive && r == w.queen.row) continue;
    return tile_of(a.position[r]);
  }
  return std::nullopt;
}

bool entrance_flooding(const World& w) {
  const int32_t c = w.surface_entrance_x;
  const std::vector<uint8_t>& flags = w.site.flood_flags;
  for (uint32_t y = FLOOD_WATCH_FIRST_ROW; y <= FLOOD_WATCH_LAST_ROW; ++y) {
    if (y >= w.map_height) continue;
    for (int32_t x = c - FLOOD_WATCH_REACH; x <= c + FLOOD_WATCH_REACH; ++x) {
      // x stays signed so that an entrance near the left edge can give a negative column, which is
      // skipped here before the cast to unsigned. With the entrance at 1, the columns run from -1
      // to 3 and -1 is dropped.
      if (x < 0 || x >= int32_t{w.map_width} || !in_grid(x, y)) continue;
      const size_t i = tile_index(static_cast<uint32_t>(x), y);
      // A tile beyond the end of the flag vector counts as dry.
      if (i < flags.size() && flags[i] != 0) return true;
    }
  }
  return false;
}

void check_nuptial_flight(World& w) {
  if (w.flight_countdown != 0) return;
  const SimClock& clock = w.site.clock;
  // Years count from 0, so a result of 2 is the third year.
  const uint64_t year = clock.tick / STEPS_PER_SANDBOX_YEAR;
  if (year < FLIGHTS_FROM_YEAR) return;
  const uint32_t year32 = static_cast<uint32_t>(std::min<uint64_t>(year, UINT32_MAX));
  // The flag only says that last_flight_year holds a real flight; comparing the years is what
  // opens the next one. A flight in year 2 blocks the rest of year 2, and year 3 passes although
  // the flag is still 1.
  if (w.flown_this_year != 0 && w.last_flight_year == year32) return;
  if (clock.season() != Season::Summer) return;
  const auto near_surface = std::count_if(w.alates.position.begin(), w.alates.position.end(),
                                          [](Vec2f p) { return p.y < ALATE_NEAR_SURFACE_BELOW; });
  if (static_cast<size_t>(near_surface) < ALATES_FOR_FLIGHT) return;
  // Written as a negated comparison so that a NaN temperature also stops the flight.
  if (!(w.surface_temperature() >= FLIGHT_WARMTH_C)) return;
  w.flown_this_year = 1;
  w.last_flight_year = year32;
  w.nuptial_flights = sat_inc(w.nuptial_flights);
  w.flight_countdown = FLIGHT_TICKS;
  push_milestone_event(w.events, w.observation_points, w.earns_points, w.site.tick,
                       Milestone{w.nest_entrance.x, w.nest_entrance.y, NUPTIAL_FLIGHT_AWARD,
                                 WorldEventKind::NuptialFlight});
}

void check_weather_notices(World& w) {
  const SharedSite& site = w.site;
  const TilePos nest = w.nest_entrance;
  const bool storm = site.raining != 0;
  if (storm && w.storm_seen == 0) notice(w, nest, WorldEventKind::StormBegan);
  if (w.storm_seen != 0 && !storm) {
    notice(w, nest, WorldEventKind::StormEnded);
    // The next storm may warn of flooding again.
    w.flood_risk_reported = 0;
  }
  // Stored after both tests, which compare this tick's rain with the last check's; stored earlier,
  // neither the start nor the end of a storm would show.
  w.storm_seen = storm ? 1 : 0;

  if (w.flood_risk_reported == 0 && entrance_flooding(w)) {
    w.flood_risk_reported = 1;
    // entrance_flooding tells only yes or no, so the notice is placed at the middle of the watched
    // rows rather than on the flooded tile.
    notice(w, TilePos{w.surface_entrance_x, FLOOD_RISK_ROW}, WorldEventKind::EntranceFloodRisk);
  }

  if (w.extreme_event_seen == ExtremeEvent::None && site.event_active != 0 &&
      site.event_kind != ExtremeEvent::None) {
    notice(w, nest,
           site.event_kind == ExtremeEvent::Heat ? WorldEventKind::HeatwaveOnset
                                                 : WorldEventKind::ColdSnapOnset);
  }
  w.extreme_event_seen = site.event_kind;
}

}  // namespace

// Counts the open regions only until the first chamber is reached. The 0 passed afterwards has no
// effect, because the other overload tests the same flag.
void check_milestones(World& w) {
  check_milestones(w, w.first_chamber_reached == 0
                          ? count_open_regions(w.site.tiles, w.tick_scratch.regions)
                          : 0);
}

// Several milestones may fall in one tick; they are pushed in the order of the tests below.
void check_milestones(World& w, size_t open_regions) {
  const TilePos nest = w.nest_entrance;

  // Brood of any stage counts, and the event is placed at the laying site.
  if (w.first_egg_reached == 0 && !w.brood.empty()) {
    reach(w, w.first_egg_reached, TilePos{w.queen_laying.x, w.queen_laying.y}, FIRST_EGG_AWARD,
          WorldEventKind::FirstEgg);
  }
  if (w.first_worker_reached == 0 && w.ants.size() > 1) {
    if (const auto t = first_worker_tile(w)) {
      w.first_worker_tile = *t;
      reach(w, w.first_worker_reached, *t, FIRST_WORKER_AWARD, WorldEventKind::FirstWorker);
    }
  }
  if (w.first_trail_reached == 0) {
    // Until a colony has its first trail this runs every tick; the trail grid rules out, unread,
    // its rows of +0.0 and, while its bound stays at or below the mark, every cell.
    if (const auto strong = w.trail.values.first_above(STRONG_TRAIL)) {
      const size_t i = *strong;
      // Cells are numbered row by row across the full grid width, so index MAP_WIDTH + 3 is x 3, y
      // 1.
      const TilePos t{static_cast<uint16_t>(i % MAP_WIDTH), static_cast<uint16_t>(i / MAP_WIDTH)};
      w.first_trail_tile = t;
      reach(w, w.first_trail_reached, t, FIRST_TRAIL_AWARD, WorldEventKind::FirstTrail);
    }
  }
  // The region count does not depend on what lies in the regions, so it alone decides.
  if (w.first_chamber_reached == 0 && open_regions > 0) {
    reach(w, w.first_chamber_reached, nest, FIRST_CHAMBER_AWARD, WorldEventKind::FirstChamber);
  }
  if (w.first_midden_reached == 0) {
    const CorpseStore& c = w.site.corpses;
    for (size_t r = 0; r < c.deposited.size() && r < c.tile.size(); ++r) {
      if (c.deposited[r] == 0) continue;
      w.first_midden_tile = c.tile[r];
      reach(w, w.first_midden_reached, c.tile[r], FIRST_MIDDEN_AWARD, WorldEventKind::FirstMidden);
      break;
    }
  }

  // Counts full hundreds of ants, the queen included, against the highest number reached so far. A
  // jump from 90 to 250 gives 2 and pushes two events; falling to 150 and growing back to 250
  // pushes none.
  const uint32_t hundreds =
      static_cast<uint32_t>(std::min<uint64_t>(w.ants.size(), UINT32_MAX)) / 100;
  if (hundreds > w.population_hundreds) {
    const uint32_t gained = hundreds - w.population_hundreds;
    w.population_hundreds = hundreds;
    for (uint32_t i = 0; i < gained; ++i) {
      push_milestone_event(w.events, w.observation_points, w.earns_points, w.site.tick,
                           Milestone{nest.x, nest.y, POP100_AWARD, WorldEventKind::Pop100});
    }
  }

  const bool winter = w.site.clock.is_winter();
  // Winter has just ended. Every such change raises the count, but only the first brings the
  // award.
  if (!winter && w.was_winter != 0) {
    w.winters_survived = sat_inc(w.winters_survived);
    if (w.winter_survived_reached == 0) {
      reach(w, w.winter_survived_reached, nest, WINTER_SURVIVED_AWARD,
            WorldEventKind::WinterSurvived);
    }
  }
  w.was_winter = winter ? 1 : 0;

  if (w.last_dig && w.first_dig_reached == 0) {
    reach(w, w.first_dig_reached, *w.last_dig, FIRST_DIG_AWARD, WorldEventKind::FirstDig);
  }
  // Cleared on every call, after the test above has read it, so a dig is looked at by one check
  // only.
  w.last_dig = std::nullopt;

  if (w.first_predator_reached == 0 && !w.site.predators.empty()) {
    reach(w, w.first_predator_reached, w.site.predators.tile[0], FIRST_PREDATOR_AWARD,
          WorldEventKind::FirstPredator);
  }

  check_nuptial_flight(w);
  check_weather_notices(w);
}

}  // namespace velmora::sim
