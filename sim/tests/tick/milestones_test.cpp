/*
 * Exercises check_milestones on small built worlds: each test puts a world into a chosen state,
 * calls the check one or more times, and compares the events logged, the observation points and
 * the flags kept on the world. Those flags carry over between calls, so a repeated call shows
 * whether a milestone fires once, and a changed state between calls shows what lets one fire
 * again. Tests that compare the whole event list start from settled(), so the first chamber does
 * not appear in it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/test_world.h"
#include "support/tick_fixture.h"
#include "tick/tick_phases.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

using test::event_kinds;
using K = WorldEventKind;

using test::SEASON;
using test::YEAR;

// A colony that has already reached its first chamber, which any map with sky gives at once.
World settled(TestWorld t = TestWorld::chamber_and_shaft()) {
  World w = t.build();
  // Setting the flag beforehand keeps FirstChamber and its 10 points out of the exact event lists
  // and point sums below.
  w.first_chamber_reached = 1;
  return w;
}

TEST(Milestones, FirstsOfAFreshColony) {
  World w = TestWorld::chamber_and_shaft().ant_at(101, 41).brood_at(100, 41).build();
  // FirstEgg is expected at the laying site, not at the brood's tile (100, 41). Moving x to 99
  // also tells it apart from FirstChamber, which is expected at (100, 40).
  w.queen_laying.x = 99;
  // The tile reported is not the strongest one: (5, 250) holds 2.0, yet (300, 20) with 0.31 is
  // expected.
  w.trail.values.set(tile_index(300, 20), 0.31f);
  w.trail.values.set(tile_index(10, 30), 0.3f);  // not above the mark
  w.trail.values.set(tile_index(5, 250), 2.0f);
  w.site.corpses.add(20, 7, 1);
  w.site.corpses.add(21, 7, 1);
  // Only the second corpse is marked as deposited, so the midden is expected at (21, 7) and the
  // corpse at (20, 7) is passed over.
  w.site.corpses.deposited[1] = 1;
  w.last_dig = TilePos{100, 39};
  w.site.predators.add(70, 7, PredatorKind::GroundBeetle);
  check_milestones(w);
  EXPECT_EQ(event_kinds(w),
            (std::vector{K::FirstEgg, K::FirstWorker, K::FirstTrail, K::FirstChamber,
                         K::FirstMidden, K::FirstDig, K::FirstPredator}));
  const std::vector<TilePos> tiles = {{99, 40}, {101, 41}, {300, 20}, {100, 40},
                                      {21, 7},  {100, 39}, {70, 7}};
  for (size_t i = 0; i < tiles.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((TilePos{w.events[i].x, w.events[i].y}), tiles[i]);
    // The cast narrows the comparison to the payload; these milestones leave it at its defaults.
    EXPECT_EQ(static_cast<const EventPayload&>(w.events[i]), EventPayload{});
  }
  // The terms stand in event order, from FirstEgg's 5 to FirstPredator's 10, and add up to 60.
  EXPECT_EQ(w.observation_points, 5u + 10 + 10 + 10 + 10 + 5 + 10);
  EXPECT_EQ(w.first_worker_tile, (TilePos{101, 41}));
  EXPECT_EQ(w.first_trail_tile, (TilePos{300, 20}));
  EXPECT_EQ(w.first_midden_tile, (TilePos{21, 7}));
  // The check uses up last_dig. It does so again below, when the first dig is already reached and
  // no event comes of it.
  EXPECT_FALSE(w.last_dig.has_value());

  // Each is reached once.
  w.last_dig = TilePos{1, 30};
  check_milestones(w);
  EXPECT_EQ(w.events.size(), 7u);
  EXPECT_FALSE(w.last_dig.has_value());
}

TEST(Milestones, FirstWorkerSkipsTheLivingQueen) {
  World w = TestWorld::chamber_and_shaft().ant_at(101, 41).ant_at(99, 39).build();
  // Despawning moves the last row into the gap, so the ant from (99, 39) now holds row 0. It would
  // be missed if row 0 were skipped without asking whether the queen still lives.
  w.ants.despawn(w.queen);  // the queen is gone: row 0 counts
  check_milestones(w);
  EXPECT_EQ(w.first_worker_reached, 1);
  EXPECT_EQ(w.first_worker_tile, (TilePos{99, 39}));

  World v = TestWorld::chamber_and_shaft().ant_at(101, 41).build();
  check_milestones(v);
  EXPECT_EQ(v.first_worker_tile, (TilePos{101, 41}));
}

TEST(Milestones, AMapWithoutOpenGroundHasNoFirstChamber) {
  // Solid soil over the whole map leaves no open tile. The same layered world without the fill
  // gets its chamber on the first check.
  World w = TestWorld::layered().fill(0, 0, MAP_WIDTH, MAP_HEIGHT, TileMaterial::Subsoil).build();
  check_milestones(w);
  EXPECT_EQ(w.first_chamber_reached, 0);
  World v = TestWorld::layered().build();
  check_milestones(v);
  EXPECT_EQ(event_kinds(v), (std::vector{K::FirstChamber}));
}

TEST(Milestones, PopulationHundredsOnlyPastTheBest) {
  auto t = TestWorld::chamber_and_shaft();
  // The 309 ants added here and the queen make 310.
  for (uint32_t i = 1; i < 310; ++i) t.ant_at(50 + i % 200, 7);
  World w = settled(t);
  w.first_worker_reached = 1;
  w.population_hundreds = 0;
  check_milestones(w);
  EXPECT_EQ(event_kinds(w), (std::vector{K::Pop100, K::Pop100, K::Pop100}));
  EXPECT_EQ(w.observation_points, 30u);
  EXPECT_EQ(w.population_hundreds, 3u);
  // Falling to 250 and rising back to 310 gives nothing new.
  for (int i = 0; i < 60; ++i) w.ants.despawn(w.ants.handle.back());
  check_milestones(w);
  // Sixty ants left from the back, which keeps the queen in row 0, and sixty return, so the count
  // is 310 again. The best stays at 3 hundreds, so no event follows.
  for (uint32_t i = 0; i < 60; ++i)
    w.ants.spawn(400.0f, 60.0f, AntRole::Nurse, BehaviourState::Idle, 0, 9, {});
  check_milestones(w);
  EXPECT_EQ(w.events.size(), 3u);

  World from80 = settled(t);
  from80.first_worker_reached = 1;
  from80.population_hundreds = 0;
  // 310 less 230 leaves 80, below the first hundred.
  for (int i = 0; i < 230; ++i) from80.ants.despawn(from80.ants.handle.back());
  check_milestones(from80);
  EXPECT_TRUE(from80.events.empty());
  for (uint32_t i = 0; i < 230; ++i)
    from80.ants.spawn(400.0f, 60.0f, AntRole::Nurse, BehaviourState::Idle, 0, 9, {});
  check_milestones(from80);
  // A jump from 80 to 310 between two checks passes three hundreds, and each gets its own event
  // and 10 points.
  EXPECT_EQ(event_kinds(from80), (std::vector{K::Pop100, K::Pop100, K::Pop100}));
  EXPECT_EQ(from80.observation_points, 30u);
}

TEST(Milestones, WinterSurvivedOnceWinterCountedEveryTime) {
  World w = settled();
  w.site.clock.winter_override = WinterOverride::Yes;
  // The first check only records that it is winter; the count and the event come at the check that
  // finds winter over.
  check_milestones(w);
  EXPECT_EQ(w.was_winter, 1);
  w.site.clock.winter_override = WinterOverride::No;
  check_milestones(w);
  EXPECT_EQ(w.winters_survived, 1u);
  EXPECT_EQ(event_kinds(w), (std::vector{K::WinterSurvived}));
  EXPECT_EQ(w.observation_points, 50u);
  check_milestones(w);
  EXPECT_EQ(w.winters_survived, 1u);
  w.site.clock.winter_override = WinterOverride::Yes;
  check_milestones(w);
  w.site.clock.winter_override = WinterOverride::No;
  check_milestones(w);
  EXPECT_EQ(w.winters_survived, 2u);
  // The second winter raises winters_survived to 2 but logs no second event.
  EXPECT_EQ(w.events.size(), 1u);
}

World ready_for_flight() {
  World w = settled();
  w.site.clock.tick = 2 * YEAR + SEASON;  // Summer of the third year
  w.site.real_air_temp = 25.0f;
  // Ten is the least that will do: the case below that moves one alate away, leaving nine, gets no
  // flight.
  for (int i = 0; i < 10; ++i) w.alates.add(800.0f, 100.0f, AlateCaste::Queen, 0.5f, 1);
  return w;
}

TEST(Milestones, NuptialFlightConditions) {
  World w = ready_for_flight();
  check_milestones(w);
  EXPECT_EQ(event_kinds(w), (std::vector{K::NuptialFlight}));
  EXPECT_EQ(w.observation_points, 100u);
  EXPECT_EQ(w.flight_countdown, 30u);
  EXPECT_EQ(w.flown_this_year, 1u);
  // Years count from 0, so the third year is year 2.
  EXPECT_EQ(w.last_flight_year, 2u);
  EXPECT_EQ(w.nuptial_flights, 1u);

  // Each case breaks a single condition of a world otherwise ready to fly, so a missing flight can
  // only come from that condition.
  const struct {
    const char* what;
    void (*change)(World&);
  } cases[] = {
      {"second year", [](World& v) { v.site.clock.tick = YEAR + SEASON; }},
      {"autumn", [](World& v) { v.site.clock.tick = 2 * YEAR + 2 * SEASON; }},
      {"nine alates near the surface", [](World& v) { v.alates.position[0].y = 192.0f; }},
      {"a cold surface", [](World& v) { v.site.real_air_temp = 19.0f; }},
      {"a countdown running", [](World& v) { v.flight_countdown = 3; }},
      {"flown this year",
       [](World& v) {
         v.flown_this_year = 1;
         v.last_flight_year = 2;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World v = ready_for_flight();
    c.change(v);
    check_milestones(v);
    EXPECT_TRUE(v.events.empty());
    EXPECT_EQ(v.nuptial_flights, 0u);
  }
  // Last year's flight does not stop this year's.
  World next = ready_for_flight();
  // The flag blocks a flight only together with the current year: set with year 2 it stops the
  // flight above, set with year 1 it does not.
  next.flown_this_year = 1;
  next.last_flight_year = 1;
  check_milestones(next);
  EXPECT_EQ(next.nuptial_flights, 1u);
}

TEST(Milestones, AStormBeginsAndEndsOnceAndClearsTheFloodReport) {
  World w = settled();
  const size_t near_entrance = tile_index(w.surface_entrance_x + 2, 22);
  w.site.raining = 1;
  check_milestones(w);
  check_milestones(w);
  w.site.flood_flags[near_entrance] = 1;
  check_milestones(w);
  check_milestones(w);
  // The flooded tile stays flagged while the rain stops. The storm's end clears the report, so the
  // same flood is reported a second time.
  w.site.raining = 0;
  check_milestones(w);
  check_milestones(w);
  EXPECT_EQ(event_kinds(w), (std::vector{K::StormBegan, K::EntranceFloodRisk, K::StormEnded,
                                         K::EntranceFloodRisk}));
  // The event names a fixed tile at the entrance, row 23, and not the flooded one two columns over
  // in row 22.
  EXPECT_EQ((TilePos{w.events[1].x, w.events[1].y}), (TilePos{w.surface_entrance_x, 23}));
  EXPECT_EQ(w.observation_points, 0u);

  // Only the watched window counts: three columns off, or row 26, is not the entrance's.
  World v = settled();
  v.site.flood_flags[tile_index(v.surface_entrance_x + 3, 22)] = 1;
  v.site.flood_flags[tile_index(v.surface_entrance_x, 26)] = 1;
  check_milestones(v);
  EXPECT_TRUE(v.events.empty());
}

TEST(Milestones, ExtremeEventOnsetOncePerEvent) {
  World w = settled();
  w.site.event_active = 1;
  w.site.event_kind = ExtremeEvent::Cold;
  check_milestones(w);
  check_milestones(w);
  // The quiet check between the two events lets the next onset count as new.
  w.site.event_active = 0;
  w.site.event_kind = ExtremeEvent::None;
  check_milestones(w);
  w.site.event_active = 1;
  w.site.event_kind = ExtremeEvent::Heat;
  check_milestones(w);
  EXPECT_EQ(event_kinds(w), (std::vector{K::ColdSnapOnset, K::HeatwaveOnset}));
  EXPECT_EQ(w.extreme_event_seen, ExtremeEvent::Heat);
}

TEST(Milestones, NoPointsWithoutEarningThem) {
  World w = TestWorld::chamber_and_shaft().ant_at(101, 41).brood_at(100, 41).build();
  // Milestones are still logged and only the points are withheld; these three would otherwise
  // bring 5 + 10 + 10 = 25.
  w.earns_points = 0;
  check_milestones(w);
  EXPECT_EQ(event_kinds(w), (std::vector{K::FirstEgg, K::FirstWorker, K::FirstChamber}));
  EXPECT_EQ(w.observation_points, 0u);
}

}  // namespace
}  // namespace velmora::sim
