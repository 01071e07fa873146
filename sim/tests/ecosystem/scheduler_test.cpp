/*
 * Runs whole ecosystem steps and checks what the scheduler does around the colonies' own ticks:
 * time, hourly work, tick order, foreign trails, extinction and kept buffers. Ecosystem::step and
 * step_multi work on an Ecosystem; Ecosystem::advance takes an active World with its session,
 * hands the active colony back and leaves the others in the session. Each call consumes what it
 * steps, so the result is assigned back before the next one. Two counters run through the tests:
 * site.tick counts steps, and site.clock.tick, the calendar, moves once in pace_divisor steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "ecosystem/construction.h"
#include "ecosystem/ecosystem.h"
#include "long_tests.h"
#include "support/allocation_counter.h"
#include "support/test_ecosystem.h"
#include "support/test_world.h"

namespace velmora::sim {
namespace {

// How far the long shared-site runs go, in one place; the sanitizer build, many times slower
// per tick, runs a short way.
constexpr int SHARED_RUN_TICKS = velmora::test::long_test_size(5'000, 120);

size_t count_kind(const EventLog& log, WorldEventKind k) {
  return static_cast<size_t>(
      std::count_if(log.begin(), log.end(), [&](const WorldEvent& e) { return e.kind == k; }));
}

// The counters are set independently, so the caller keeps them matched: at pace 60, site tick
// 36'000 goes with clock 600, as 36'000 / 60 = 600.
void set_time(Ecosystem& eco, uint64_t site_tick, uint64_t clock_step, uint64_t pace) {
  eco.site.tick = site_tick;
  eco.site.clock.tick = clock_step;
  eco.site.pace_divisor = pace;
}

// The scheduler moves the clock, so a clock exactly one step further proves that the colony's tick
// did not move it again. The season event carries the tick at which the step began, SUMMER - 1,
// though both counters read SUMMER afterwards.
TEST(SingleColonyStep, NoticesComeFirstAndTheSchedulerOwnsTheClock) {
  // The clock is one step short of summer, so the environment step brings a season event.
  constexpr uint64_t SUMMER = 1'296'000;
  auto [world, session] = TestEcosystem(TestWorld::layered().clock_at(SUMMER - 1)).build_session();
  session.contact_count = 5;
  world.site.corpses.add(60, 7, std::nullopt);
  // Cleared so that front() is the first event of this step.
  world.events.clear();

  World after = Ecosystem::advance(session, std::move(world));
  EXPECT_EQ(after.site.tick, SUMMER);
  EXPECT_EQ(after.site.clock.tick, SUMMER) << "one environment step: the tick left the clock";
  EXPECT_EQ(after.site.corpses.age[0], 1u) << "the tick owned the site";
  EXPECT_EQ(session.contact_count, 5u);
  EXPECT_TRUE(session.dormant_colonies.empty());
  ASSERT_FALSE(after.events.empty());
  EXPECT_EQ(after.events.front().kind, WorldEventKind::SeasonSummer);
  EXPECT_EQ(after.events.front().tick, SUMMER - 1);
  EXPECT_EQ(count_kind(after.events, WorldEventKind::SeasonSummer), 1u);
}

// The calendar moves when the site tick is a multiple of the pace: 36'000 % 60 is 0 and the clock
// goes from 600 to 601, while 36'001 leaves it at 601. Hourly weather needs such a step and also a
// clock that stands on a multiple of 600 at its start, so 601 does not bring it.
TEST(SingleColonyStep, PaceGatesTheClockAndTheHourlyWeather) {
  // A wind override shows the hourly weather: it sets the wind when it acts.
  const struct {
    const char* what;
    uint64_t pace, site_tick, clock;
    uint64_t clock_after;
    bool hourly;
  } cases[] = {
      {"a calendar step on the hour", 60, 60 * 600, 600, 601, true},
      {"within the step", 60, 60 * 600 + 1, 601, 601, false},
      {"a calendar step off the hour", 60, 60 * 601, 601, 602, false},
      {"pace 1 on the hour", 1, 600, 600, 601, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ecosystem eco = TestEcosystem(TestWorld::layered().weather(Weather::Wind)).build();
    set_time(eco, c.site_tick, c.clock, c.pace);
    eco.site.wind = 0.0f;
    eco = Ecosystem::step(std::move(eco));
    EXPECT_EQ(eco.site.tick, c.site_tick + 1);
    EXPECT_EQ(eco.site.clock.tick, c.clock_after);
    EXPECT_EQ(eco.site.wind != 0.0f, c.hourly);
  }

  Ecosystem last = TestEcosystem(TestWorld::layered()).build();
  // The site tick stops at its largest value; wrapping to 0 would send time back.
  last.site.tick = UINT64_MAX;
  last = Ecosystem::step(std::move(last));
  EXPECT_EQ(last.site.tick, UINT64_MAX);
}

TEST(MultiColonyStep, RotatesTheTicksAndKeepsTheIdOrder) {
  // Tick 4 with three colonies gives 4 % 3 = 1, so the order starts at position 1 of the sorted
  // ids 2, 5, 7 and runs 5, 7, 2. The rotation is kept in scratch.tick_order, while the colony
  // list itself stays sorted.
  Ecosystem eco = TestEcosystem(TestWorld::layered().colony_id(7).clock_at(4))
                      .colony(2, 200)
                      .colony(5, 300)
                      .build();
  // A count left from before must be cleared by the step, not added to.
  eco.rival_contacts = 9;
  eco = Ecosystem::step(std::move(eco));
  EXPECT_EQ(eco.scratch.tick_order, (std::vector<uint32_t>{5, 7, 2}));
  EXPECT_EQ(ids_of(eco.colonies), (std::vector<uint32_t>{2, 5, 7}));
  EXPECT_EQ(eco.rival_contacts, 0u);

  // Advancing hands back the colony that was active, whatever the list order became.
  auto [world, session] = TestEcosystem(TestWorld::layered().colony_id(7))
                              .colony(5, 300)
                              .colony(2, 200)
                              .build_session();
  World after = Ecosystem::advance(session, std::move(world));
  EXPECT_EQ(after.colony_id, 7u);
  EXPECT_EQ(ids_of(session.dormant_colonies), (std::vector<uint32_t>{2, 5}));
}

TEST(MultiColonyStep, AnEmptySiteOnlyKeepsTime) {
  // The step reaches the hour; the wind override shows the hourly weather acting.
  Ecosystem eco;
  eco.site = TestWorld::layered().clock_at(600).weather(Weather::Wind).build_site();
  eco.site.wind = 0.0f;
  eco.site.corpses.add(60, 7, std::nullopt);
  // With no colonies there is no ant to hold this corpse or the food claimed below, so the step
  // must free both.
  eco.site.corpses.carried[0] = 1;
  eco.site.food.add(70, 7, ItemKind::FoodSeed);
  eco.site.food.claimant[0] = 3;
  eco.rival_contacts = 4;
  eco = Ecosystem::step(std::move(eco));
  EXPECT_EQ(eco.site.tick, 601u);
  EXPECT_EQ(eco.site.clock.tick, 601u);
  EXPECT_NE(eco.site.wind, 0.0f);
  EXPECT_EQ(eco.site.corpses.age[0], 1u);
  EXPECT_EQ(eco.site.corpses.carried[0], 0);
  EXPECT_EQ(eco.site.food.claimant[0], std::nullopt);
  EXPECT_EQ(eco.site.food.size(), 1u) << "no surface food on an empty site";
  EXPECT_EQ(eco.rival_contacts, 0u);
  EXPECT_TRUE(eco.colonies.empty());
}

TEST(MultiColonyStep, ForeignTrailIsTheOthersSummedInListOrder) {
  Ecosystem eco =
      TestEcosystem(TestWorld::layered()).colony(2, 200).colony(3, 300).colony(4, 400).build();
  // Added onto zeros in list order, colony 1 gets 1e-8 + 1e-8; the total less its own trail
  // would round to 0. Colony 4's trail is all zero and adds nothing.
  const size_t cell = tile_index(150, 30);
  const float values[] = {1.0f, 1e-8f, 1e-8f, 0.0f};
  for (size_t k = 0; k < 4; ++k) eco.colonies[k].trail.values.set(cell, values[k]);
  eco = Ecosystem::step_multi(std::move(eco));
  // Written as the same chain of adds, from zero and in list order, so that the rounding agrees
  // and an exact comparison holds.
  const float expected[] = {0.0f + 1e-8f + 1e-8f + 0.0f, 0.0f + 1.0f + 1e-8f + 0.0f,
                            0.0f + 1.0f + 1e-8f + 0.0f, 0.0f + 1.0f + 1e-8f + 1e-8f};
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(eco.colonies[k].foreign_trail.has_value());
    EXPECT_EQ((*eco.colonies[k].foreign_trail)[cell], expected[k]);
    EXPECT_EQ((*eco.colonies[k].foreign_trail)[tile_index(10, 10)], 0.0f);
  }
}

// Trails spread over whole rows and parts of rows, with values whose sums depend on the order
// of the adds (large and tiny, -0.0, NaN, infinities), against the adds written out cell by
// cell. The colonies' foreign trails before the first step are missing, short, long or hold
// ones; before the second step every trail is another, so the first sums must be cleared.
TEST(MultiColonyStep, ForeignTrailsAreTheOthersSummedCellByCell) {
  const float specials[] = {
      -0.0f,  0.0f,  1e-8f, 8.0f, -3.5f, std::nanf(""), std::numeric_limits<float>::infinity(),
      1e-45f, 7.999f};
  for (const size_t colonies : {size_t{2}, size_t{3}, size_t{5}}) {
    SCOPED_TRACE(colonies);
    TestEcosystem setup(TestWorld::layered());
    for (uint32_t k = 1; k < colonies; ++k) setup.colony(k + 1, static_cast<uint16_t>(100 * k));
    Ecosystem eco = setup.build();
    ASSERT_EQ(eco.colonies.size(), colonies);
    // The step has to cope with a missing grid, one of 3 cells and one with 5 cells too many, and
    // leave each with GRID_CELLS cells and no trace of the old 2.0 or 1.0.
    eco.colonies[0].foreign_trail.reset();
    eco.colonies[1].foreign_trail = PheromoneCells(std::vector<float>(3, 2.0f));
    if (colonies > 2) {
      eco.colonies[2].foreign_trail = PheromoneCells(std::vector<float>(GRID_CELLS + 5, 1.0f));
    }
    uint64_t draw = 0x9e3779b97f4a7c15ull * colonies;
    for (const uint32_t round : {0u, 1u}) {
      SCOPED_TRACE(round);
      for (size_t k = 0; k < colonies; ++k) {
        // Colony k fills every (k + 2)th row, from a column of its own to the row's end; in the
        // second round fewer rows and fewer columns.
        std::vector<float> cells(GRID_CELLS, 0.0f);
        const auto first_row = static_cast<uint32_t>(k + round);
        const auto row_step = static_cast<uint32_t>(k + 2 + 3 * round);
        const auto first_column = static_cast<uint32_t>((37 * k + 200 * round) % MAP_WIDTH);
        for (uint32_t y = first_row; y < MAP_HEIGHT; y += row_step) {
          for (uint32_t x = first_column; x < MAP_WIDTH; x += 3) {
            // A fixed generator that wraps in uint64_t, so each run draws the same cells. When the
            // top four bits are below 3, about 3 cells in 16, a special value is taken; otherwise
            // the top 24 bits, which a float holds exactly, give 0 to about 16.8.
            draw = draw * 6364136223846793005ull + 1442695040888963407ull;
            cells[tile_index(x, y)] = (draw >> 60) < 3
                                          ? specials[(draw >> 32) % std::size(specials)]
                                          : static_cast<float>(draw >> 40) * 1e-6f;
          }
        }
        eco.colonies[k].trail.values.assign(std::move(cells));
      }
      // Worked out before the step consumes eco. The sums start from +0.0, so a lone -0.0 ends as
      // +0.0, and m runs upwards because sums of large and tiny values depend on the order.
      std::vector<std::vector<float>> expected(colonies, std::vector<float>(GRID_CELLS, 0.0f));
      for (size_t k = 0; k < colonies; ++k) {
        for (size_t m = 0; m < colonies; ++m) {
          if (m == k) continue;
          const PheromoneCells& trail = eco.colonies[m].trail.values;
          for (size_t i = 0; i < GRID_CELLS; ++i) expected[k][i] += trail[i];
        }
      }
      eco = Ecosystem::step_multi(std::move(eco));
      for (size_t k = 0; k < colonies; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(eco.colonies[k].foreign_trail.has_value());
        const PheromoneCells& got = *eco.colonies[k].foreign_trail;
        // The length has to match first, or mismatch would read past the end of expected.
        ASSERT_EQ(got.size(), GRID_CELLS);
        EXPECT_TRUE(got.knowledge_holds());
        // The same NaN must count as equal here and -0.0 as different from 0.0; == gives the
        // opposite in both cases.
        const auto same_bits = [](float a, float b) {
          return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
        };
        const auto differ = std::mismatch(got.begin(), got.end(), expected[k].begin(), same_bits);
        EXPECT_EQ(differ.first, got.end()) << "first differing cell " << differ.first - got.begin();
      }
    }
  }
}

// Hourly food acts on the step that brings the clock to a multiple of 600, so 599 starts it and
// 600 does not; the hourly weather instead goes by the clock before the step. At pace 60 the clock
// rests on 600 for many steps, and site tick 35'941 shows that resting there does not repeat the
// work.
TEST(MultiColonyStep, HourlyFoodAndHoneydewOnCalendarHoursOnly) {
  const struct {
    const char* what;
    uint64_t pace, site_tick, clock;
    bool hourly;
  } cases[] = {
      {"pace 1, reaching the hour", 1, 599, 599, true},
      {"pace 1, past the hour", 1, 600, 600, false},
      {"pace 60, the calendar step reaching the hour", 60, 60 * 599, 599, true},
      {"pace 60, within a step already on the hour", 60, 60 * 599 + 1, 600, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ecosystem eco = TestEcosystem(TestWorld::layered()).colony(2, 300).build();
    set_time(eco, c.site_tick, c.clock, c.pace);
    eco.site.food.add(50, 7, ItemKind::Honeydew);
    // Set before the second item is added, while back() is still the first. This item grows from
    // 11 to 12; the second has 12 from the start, stays there and produces no event.
    eco.site.food.units.back() = 11;
    const uint32_t growing = eco.site.food.id.back();
    eco.site.food.add(52, 7, ItemKind::Honeydew);
    eco = Ecosystem::step(std::move(eco));
    EXPECT_EQ(eco.site.food.units[0], c.hourly ? 12 : 11);
    EXPECT_EQ(eco.site.food.units[1], 12);
    for (const Colony& col : eco.colonies) {
      SCOPED_TRACE(col.colony_id);
      EXPECT_EQ(count_kind(col.events, WorldEventKind::AmbientFoodCycle), c.hourly ? 1u : 0u);
      ASSERT_EQ(count_kind(col.events, WorldEventKind::HoneydewProduced), c.hourly ? 1u : 0u);
      // Without an event find_if would return end(), which must not be read.
      if (!c.hourly) continue;
      const auto e = std::find_if(col.events.begin(), col.events.end(), [](const WorldEvent& w) {
        return w.kind == WorldEventKind::HoneydewProduced;
      });
      EXPECT_EQ(e->item, std::optional<uint32_t>(growing));
      EXPECT_EQ(e->colony, std::optional<uint32_t>(col.colony_id));
      EXPECT_EQ(e->value, 1u);
      EXPECT_EQ(e->value2, 12u);
      EXPECT_EQ((TilePos{e->x, e->y}), (TilePos{50, 7}));
    }
  }
}

// The event goes into each colony's log, including that of colony 1, which is empty from the
// start. Two colonies without ants at the start bring none, so the step has to know the ant counts
// from before the ticks as well as after them.
TEST(MultiColonyStep, ExtinctionNeedsAntsAtTheStart) {
  const struct {
    const char* what;
    bool ants_at_start;
    size_t extinct_events;
  } cases[] = {
      {"no colony had ants", false, 0},
      {"the last ants die in the step", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ecosystem eco = TestEcosystem(TestWorld::layered().clock_at(1)).colony(2, 300).build();
    // A new store drops the queens as well, so the colonies really start without ants.
    for (Colony& col : eco.colonies) col.ants = AntStore{};
    if (c.ants_at_start) {
      // An ant past its lifespan dies in its colony's tick.
      const size_t r = nurse_at(eco.colonies[1], 60, 7);
      eco.colonies[1].ants.age[r] = 6'000'001;
    }
    eco = Ecosystem::step(std::move(eco));
    for (const Colony& col : eco.colonies) {
      EXPECT_EQ(count_kind(col.events, WorldEventKind::EcosystemExtinct), c.extinct_events);
    }
  }
}

// Three established colonies on the standard map, the player's in the middle.
WorldSetup three_colony_setup(WorldMode mode) {
  WorldSetup s;
  s.world_seed = 99;
  s.mode = mode;
  s.primary = ColonySetup{.colony_id = 1, .colony_seed = 10, .nest_x = 200, .nest_y = 40};
  s.rivals.push_back(ColonySetup{.colony_id = 2, .colony_seed = 20, .nest_x = 160, .nest_y = 40});
  s.rivals.push_back(ColonySetup{.colony_id = 3, .colony_seed = 30, .nest_x = 240, .nest_y = 40});
  return s;
}

// state_hash works on a World, so each dormant colony is joined with the active one's site for its
// digest. The active colony comes first and the others follow in session order, so a change in the
// list order shows too.
std::vector<uint64_t> digests(const World& active, const EcosystemSession& session) {
  std::vector<uint64_t> out{active.state_hash()};
  for (const Colony& c : session.dormant_colonies) {
    out.push_back(World::assemble(active.site, c).state_hash());
  }
  return out;
}

void expect_same_run_twice(WorldMode mode) {
  const auto run = [&] {
    // Built anew inside run, so the second pass takes no state from the first. The setup has to
    // build and to hold colony 1, as both results are dereferenced without a test.
    auto taken = Ecosystem::take_colony(*build_ecosystem_from_setup(three_colony_setup(mode)), 1);
    World w = std::move(taken->world);
    EcosystemSession session = std::move(taken->session);
    for (int i = 0; i < SHARED_RUN_TICKS; ++i) w = Ecosystem::advance(session, std::move(w));
    EXPECT_EQ(w.check_shape(), "");
    return digests(w, session);
  };
  const std::vector<uint64_t> first = run();
  EXPECT_EQ(first, run());
}

TEST(SharedSiteDeterminism, SameSetupSameDigestsAtPaceOne) {
  expect_same_run_twice(WorldMode::Sandbox);
}

TEST(SharedSiteDeterminism, SameSetupSameDigestsAtPaceSixty) {
  expect_same_run_twice(WorldMode::Real);
}

TEST(SharedSiteScratch, KeptBuffersChangeNothing) {
  // The same steps with the kept buffers and with fresh ones give the same site.
  const auto build = [] {
    return TestEcosystem(TestWorld::layered().ant_at(60, 7).ant_at(61, 7).ant_at(200, 30))
        .colony(2, 250)
        .colony(3, 400)
        .build_session();
  };
  auto [kept, kept_session] = build();
  auto [fresh, fresh_session] = build();
  for (int i = 0; i < 40; ++i) {
    kept = Ecosystem::advance(kept_session, std::move(kept));
    // Replacing the scratch before each step means this run can use nothing kept from the step
    // before.
    fresh_session.scratch = EcosystemScratch{};
    fresh = Ecosystem::advance(fresh_session, std::move(fresh));
  }
  EXPECT_EQ(digests(kept, kept_session), digests(fresh, fresh_session));
}

TEST(SharedSiteCost, ASettledStepAllocatesNothing) {
  auto [world, session] =
      TestEcosystem(TestWorld::layered().clock_at(1).ant_at(60, 7).ant_at(61, 7).ant_at(200, 30))
          .colony(2, 250)
          .colony(3, 400)
          .build_session();
  // Ten steps let the kept buffers grow to the size they need, and the counter starts after them.
  // From step 1 the thirty steps end at 31, well short of the hour at 600, so no hourly work falls
  // among them.
  for (int i = 0; i < 10; ++i) world = Ecosystem::advance(session, std::move(world));
  ::velmora::test::AllocationCounter counter;
  for (int i = 0; i < 20; ++i) world = Ecosystem::advance(session, std::move(world));
  EXPECT_EQ(counter.bytes(), 0u);
}

}  // namespace
}  // namespace velmora::sim
