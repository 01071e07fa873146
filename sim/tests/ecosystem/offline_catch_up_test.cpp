/*
 * Replays time away with Ecosystem::catch_up_offline and checks what comes back. The call takes
 * the active World by move and returns it with an OfflineReport, while the dormant colonies are
 * changed inside the session passed by reference. The first tests pin rules on small scenes: hours
 * from milliseconds, shares of food, granary limits, list order. The last two build one scene
 * twice, replay it by default and with OfflineGridWork::HourByHour, and demand equal results, so
 * the hour-by-hour replay is the reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "ecosystem/ecosystem.h"
#include "long_tests.h"
#include "numeric.h"
#include "support/float_bits.h"
#include "support/test_ecosystem.h"
#include "support/test_world.h"

namespace velmora::sim {
namespace {

using test::same_bits;

void foragers(Colony& c, int count) {
  for (int i = 0; i < count; ++i) {
    const Vec2f p = tile_centre(c.nest_entrance.x, c.nest_entrance.y);
    c.ants.spawn(p.x, p.y, AntRole::Forager, BehaviourState::Idle, 128, 6'000'000,
                 {0.5f, 1, c.colony_id});
  }
}

// One replayed hour is 60'000 ms at pace 1 and 3'600'000 ms at pace 60. Whole hours count and the
// rest is dropped, so 59'999 ms gives 0. The result is capped: 3'600'000 ms at pace 1 would be 60
// hours but gives 12, and 1e12 ms at pace 60 gives 8'784, which is 366 times 24. Pace 0 counts as
// 1; NaN, infinite, zero and negative times give no hours.
TEST(EcosystemOffline, HoursFromTheElapsedTime) {
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double INF = std::numeric_limits<double>::infinity();
  struct Case {
    uint64_t pace;
    double ms;
    uint32_t hours;
  };
  const Case cases[] = {
      {1, 59'999, 0}, {1, 60'000, 1},     {1, 3'600'000, 12}, {1, 1e12, 12},
      {0, 60'000, 1}, {60, 3'599'999, 0}, {60, 3'600'000, 1}, {1, NaN, 0},
      {1, INF, 0},    {1, -INF, 0},       {1, 0.0, 0},        {1, -60'000, 0},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // A leap year of hours is a long replay; the sanitizer build, many times slower, leaves it out.
  if (!velmora::test::SHORT_TESTS) all.push_back({60, 1e12, 8'784});
  for (const Case& c : all) {
    SCOPED_TRACE(testing::Message() << "pace " << c.pace << ", " << c.ms << " ms");
    auto [world, session] = TestEcosystem(TestWorld::layered()).colony(2, 300).build_session();
    world.site.pace_divisor = c.pace;
    session.contact_count = 3;
    // Tick and digest are taken now because the World is moved away below.
    const uint64_t tick = world.site.tick;
    const uint64_t digest = world.state_hash();

    auto [after, report] = Ecosystem::catch_up_offline(session, std::move(world), c.ms);
    EXPECT_EQ(report.hours, c.hours);
    EXPECT_EQ(session.contact_count, 3u);
    ASSERT_EQ(session.dormant_colonies.size(), 1u);
    // Less than an hour leaves the World untouched and the report at its defaults, elapsed_ms
    // included. Going on to the next case here also keeps NaN, infinite and negative times from
    // the cast to uint64_t below, which is undefined for them.
    if (c.hours == 0) {
      EXPECT_EQ(report, OfflineReport{});
      EXPECT_EQ(after.state_hash(), digest);
      continue;
    }
    EXPECT_EQ(report.elapsed_ms, static_cast<uint64_t>(c.ms));
    // At pace 60 one hour moves the site by 600 * 60 = 36'000 ticks.
    EXPECT_EQ(after.site.tick, tick + uint64_t{c.hours} * 600 * std::max<uint64_t>(c.pace, 1));
  }
}

TEST(EcosystemOffline, ForagersShareTheFoodByDemand) {
  // Colonies 1 and 2 with 3 and 1 foragers over 2 hours ask for 12 and 4; the site holds 10
  // units, all taken. Shares 7 and 2 by proportion, and the unit left goes to the colony at
  // (site tick mod 2), both being short.
  const struct {
    // By proportion 10 * 12 / 16 is 7.5 and 10 * 4 / 16 is 2.5, both rounded down, which leaves
    // one unit. On an even tick it goes to list position 0, giving 8 and 2; on an odd tick to
    // position 1, giving 7 and 3.
    uint64_t tick_parity;
    uint32_t first, second;
  } cases[] = {{0, 8, 2}, {1, 7, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tick_parity);
    auto [world, session] =
        TestEcosystem(TestWorld::layered().clock_at(c.tick_parity)).colony(2, 300).build_session();
    foragers(world, 3);
    foragers(session.dormant_colonies[0], 1);
    world.site.food.add(50, 7, ItemKind::FoodSeed);
    world.granary = 100;
    session.dormant_colonies[0].granary = 200;

    auto [after, report] = Ecosystem::catch_up_offline(session, std::move(world), 2 * 60'000.0);
    const Colony& second = session.dormant_colonies[0];
    EXPECT_EQ(after.granary, 100 + c.first);
    EXPECT_EQ(second.granary, 200 + c.second);
    EXPECT_EQ(after.food_delivered_total, c.first);
    // The report counts the active colony's share, 8 on an even tick, and not the 10 units taken
    // from the site.
    EXPECT_EQ(report.food_delivered, c.first);
    EXPECT_TRUE(after.site.food.empty());

    // The one item's harvest is told in two parts, continuing from colony to colony.
    const auto events = [](const Colony& col, WorldEventKind k) {
      std::vector<WorldEvent> out;
      for (const WorldEvent& e : col.events)
        if (e.kind == k) out.push_back(e);
      return out;
    };
    const auto first_harvest = events(after, WorldEventKind::FoodHarvested);
    const auto second_harvest = events(second, WorldEventKind::FoodHarvested);
    ASSERT_EQ(first_harvest.size(), 1u);
    ASSERT_EQ(second_harvest.size(), 1u);
    EXPECT_EQ(first_harvest[0].value, c.first);
    // value2 is what the item still holds after this colony's part: 10 - 8 = 2 on an even tick,
    // then 0 once the second colony has taken its 2.
    EXPECT_EQ(first_harvest[0].value2, 10 - c.first);
    EXPECT_EQ(second_harvest[0].value, c.second);
    EXPECT_EQ(second_harvest[0].value2, 0u);
    const auto delivered = events(second, WorldEventKind::FoodDelivered);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].value, c.second);
    EXPECT_EQ((TilePos{delivered[0].x, delivered[0].y}), second.nest_entrance);
  }
}

// Adding food stops at the colony's capacity, but a store already above it stays as it is: 20'000
// comes back as 20'000. Without a queen 9'995 + 10 would be 10'005 and stops at 9'999.
TEST(EcosystemOffline, TheGranaryIsNeverLowered) {
  const struct {
    const char* what;
    bool queen_lives;
    uint32_t granary;
    uint32_t after;
  } cases[] = {
      {"above the capacity of a young queen", true, 20'000, 20'000},
      {"no live queen: capacity 9,999", false, 9'995, 9'999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto [world, session] = TestEcosystem(TestWorld::layered()).build_session();
    // Five foragers ask for 2 units each in the one hour, 10 together, and three seeds of 10 units
    // cover that, so demand sets the amount and not supply.
    foragers(world, 5);
    for (int i = 0; i < 3; ++i)
      world.site.food.add(static_cast<uint16_t>(50 + i), 7, ItemKind::FoodSeed);
    if (!c.queen_lives) world.ants.despawn(world.queen);
    world.granary = c.granary;
    auto [after, report] = Ecosystem::catch_up_offline(session, std::move(world), 60'000.0);
    EXPECT_EQ(after.granary, c.after);
    EXPECT_EQ(after.food_delivered_total, 10u) << "every unit shared counts as delivered";
  }
}

// The active id 5 lies between the dormant 2 and 9, so the active colony must be handed back by
// its id and not by its place in a sorted list.
TEST(EcosystemOffline, TheDormantListComesBackSorted) {
  auto [world, session] = TestEcosystem(TestWorld::layered().colony_id(5))
                              .colony(9, 200)
                              .colony(2, 300)
                              .build_session();
  ASSERT_EQ(ids_of(session.dormant_colonies), (std::vector<uint32_t>{9, 2}));
  auto [after, report] = Ecosystem::catch_up_offline(session, std::move(world), 60'000.0);
  EXPECT_EQ(after.colony_id, 5u);
  EXPECT_EQ(ids_of(session.dormant_colonies), (std::vector<uint32_t>{2, 9}));
  EXPECT_EQ(report.hours, 1u);
}

TEST(EcosystemOffline, GridWorkInTheLastHourLeavesTheWorldOfHourByHour) {
  // Two colonies on wet, dirty ground with soil at rest in the upper rows and far from it below;
  // hygiene ants in both, some of them near the end of their lives.
  const uint32_t hours = velmora::test::long_test_size<uint32_t>(300, 30);
  const auto setup = [] {
    auto built = TestEcosystem(TestWorld::layered().natural_weather().clock_at(7'250))
                     .colony(2, 300)
                     .build_session();
    World& w = built.world;
    w.site.pace_divisor = 60;
    for (Colony* c : {static_cast<Colony*>(&w), &built.session.dormant_colonies[0]}) {
      foragers(*c, 2);
      const Vec2f p = tile_centre(c->nest_entrance.x, c->nest_entrance.y);
      // The 6'000 here, against 6'000'000 for the foragers, makes these the short-lived ants; the
      // check on ant_deaths below relies on deaths during the replay.
      c->ants.spawn(p.x, p.y, AntRole::Nurse, BehaviourState::Hygiene, 0, 6'000,
                    {0.5f, 1, c->colony_id});
    }
    for (uint32_t y = 0; y < 60; ++y) {
      for (uint32_t x = 90; x < 310; ++x) {
        w.site.moisture[tile_index(x, y)] = 0.8f;
        w.site.fields.organic_load[tile_index(x, y)] = 0.5f;
      }
    }
    FieldGrids& f = w.site.fields;
    for (size_t i = 0; i < GRID_CELLS / 2; ++i)
      f.soil_stress[i] = is_open(w.site.tiles[i]) ? 0.12f : 0.72f;
    return built;
  };
  // The scene is built from scratch twice because each replay consumes its World and changes its
  // session.
  auto [wa, sa] = setup();
  auto [wb, sb] = setup();
  const double ms = hours * 60.0 * 60'000.0;
  auto [a, ra] = Ecosystem::catch_up_offline(sa, std::move(wa), ms);
  auto [b, rb] = Ecosystem::catch_up_offline(sb, std::move(wb), ms, OfflineGridWork::HourByHour);
  EXPECT_EQ(ra.hours, hours);
  EXPECT_EQ(ra, rb);
  // Without a death the two replays could agree without having tested how deaths and grid work
  // fall together.
  EXPECT_GT(ra.ant_deaths, 0u);
  EXPECT_TRUE(a.site.fields == b.site.fields);
  EXPECT_EQ(a.state_hash(), b.state_hash());
  ASSERT_EQ(sa.dormant_colonies.size(), sb.dormant_colonies.size());
  EXPECT_EQ(sa.dormant_colonies[0].ants.age, sb.dormant_colonies[0].ants.age);
  EXPECT_EQ(sa.dormant_colonies[0].events.size(), sb.dormant_colonies[0].events.size());
}

// The float columns go through same_bits, since == would fail on equal NaN and pass 0.0 for -0.0.
// Events are compared by number, not by content.
void expect_same_colony(const Colony& a, const Colony& b) {
  EXPECT_EQ(a.ants.id, b.ants.id);
  EXPECT_EQ(a.ants.age, b.ants.age);
  EXPECT_EQ(a.ants.distance_walked, b.ants.distance_walked);
  EXPECT_TRUE(same_bits(a.ants.distance_remainder, b.ants.distance_remainder));
  EXPECT_TRUE(same_bits(a.current_positions, b.current_positions));
  EXPECT_EQ(a.oldest_death_age, b.oldest_death_age);
  EXPECT_EQ(a.deepest_row, b.deepest_row);
  EXPECT_EQ(a.largest_midden, b.largest_midden);
  EXPECT_EQ(a.worker_distance, b.worker_distance);
  EXPECT_EQ(a.events.size(), b.events.size());
  EXPECT_EQ(a.deaths, b.deaths);
  EXPECT_EQ(a.granary, b.granary);
}

// Each case tries the skipping of unchanged work from another side: a scene that settles, a change
// in one colony that must not be missed while the other rests, new ants, and values that do not
// compare equal to themselves.
TEST(EcosystemOffline, PassingOverUnchangedWorkLeavesTheWorldOfHourByHour) {
  const uint32_t hours = velmora::test::long_test_size<uint32_t>(400, 40);
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  // Each case changes the active colony and the dormant one before the time away.
  const struct {
    const char* name;
    void (*change)(World&, Colony&);
  } cases[] = {
      {"crowds that settle their tiles' air and dirt", [](World&, Colony&) {}},
      {"deaths in one colony while the other stands still",
       [](World&, Colony& d) {
         // Ant j is left 13'800 * (j + 1) of its lifespan, so 13'800, 27'600 and 41'400 for the
         // first three. The ends are 23 times 600 steps apart, which spreads the deaths out with
         // quiet hours between them.
         for (uint32_t j = 0; j < d.ants.size(); ++j)
           d.ants.age[j] = sat_sub(d.ants.lifespan[j], 600u * 23 * (j + 1));
       }},
      {"workers emerging in the active colony",
       [](World& w, Colony&) {
         w.brood_pacing = 1;
         const TilePos site{w.queen_laying.x, w.queen_laying.y};
         for (uint32_t i = 0; i < 4; ++i) {
           w.brood.add(site.x, site.y, false, false, 0.5f, 1, w.colony_id);
           w.brood.stage.back() = BroodStage::Pupa;
           // The four start at 38'760, 35'760, 32'760 and 29'760, so they reach the same threshold
           // one after another and not together.
           w.brood.development.back() = 41'760 - 3'000 * (i + 1);
         }
       }},
      {"NaN in the grids",
       [](World& w, Colony&) {
         // NaN is unequal to itself, so a test for change by == would see one at each look. One of
         // the two cells is the entrance where the ants crowd.
         FieldGrids& f = w.site.fields;
         for (const size_t i :
              {tile_index(w.nest_entrance.x, w.nest_entrance.y), tile_index(7, 3)}) {
           f.oxygen[i] = NaN;
           f.carbon_dioxide[i] = NaN;
           f.organic_load[i] = NaN;
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto setup = [&] {
      auto built = TestEcosystem(TestWorld::layered().natural_weather().clock_at(7'250))
                       .colony(2, 300)
                       .build_session();
      World& w = built.world;
      w.site.pace_divisor = 60;
      const BehaviourState states[] = {BehaviourState::Idle, BehaviourState::Ventilate,
                                       BehaviourState::Hygiene};
      for (Colony* col : {static_cast<Colony*>(&w), &built.session.dormant_colonies[0]}) {
        foragers(*col, 2);
        const Vec2f p = tile_centre(col->nest_entrance.x, col->nest_entrance.y);
        for (uint32_t i = 0; i < 30; ++i) {
          col->ants.spawn(p.x, p.y, AntRole::Nurse, states[i % 3], 0, 6'000'000,
                          {0.5f, 1, col->colony_id});
        }
      }
      w.site.corpses.add(w.nest_entrance.x, w.nest_entrance.y, w.colony_id);
      // The change runs last because it works on what is already in place; before the loop above
      // it would find no foragers or nurses to age.
      c.change(w, built.session.dormant_colonies[0]);
      return built;
    };
    auto [wa, sa] = setup();
    auto [wb, sb] = setup();
    const double ms = hours * 60.0 * 60'000.0;
    auto [a, ra] = Ecosystem::catch_up_offline(sa, std::move(wa), ms);
    auto [b, rb] = Ecosystem::catch_up_offline(sb, std::move(wb), ms, OfflineGridWork::HourByHour);
    EXPECT_EQ(ra, rb);
    const FieldGrids& fa = a.site.fields;
    const FieldGrids& fb = b.site.fields;
    EXPECT_TRUE(same_bits(fa.oxygen, fb.oxygen));
    EXPECT_TRUE(same_bits(fa.carbon_dioxide, fb.carbon_dioxide));
    EXPECT_TRUE(same_bits(fa.organic_load, fb.organic_load));
    EXPECT_TRUE(same_bits(fa.microbial_pressure, fb.microbial_pressure));
    expect_same_colony(a, b);
    ASSERT_EQ(sa.dormant_colonies.size(), sb.dormant_colonies.size());
    expect_same_colony(sa.dormant_colonies[0], sb.dormant_colonies[0]);
    EXPECT_EQ(a.state_hash(), b.state_hash());
  }
}

}  // namespace
}  // namespace velmora::sim
