/*
 * Tests how brood grows, changes stage and emerges as workers or alates, live through
 * run_brood_block and over whole offline hours through develop_brood_offline. Most tests set the
 * air temperature and a development count just short of a threshold, run one block and read the
 * brood, ant and alate stores. Larval condition loss also runs between calendar steps, while
 * feeding, growth and stage changes wait for a step, so site tick and pace decide what a test
 * sees. The offline test compares against a step-by-step model on a copied world, so a growth rule
 * has to change in both places.
 */
#include "tick/brood_development.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "numeric.h"
#include "support/test_world.h"
#include "support/tick_fixture.h"
#include "tick/tick_phases.h"
#include "world/heaters.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

using test::event_kinds;

// The factor rises in a straight line from 0 at freezing to 1 at 22 degrees (11 / 22 = 0.5), stays
// at 1 up to 28, then climbs to its cap of 1.25 at 31, so 29.5 lies halfway at 1.125. NaN gives 0,
// so a bad temperature stops growth instead of spreading into the counts.
TEST(BroodTemperatureFactor, ByDegree) {
  const struct {
    float t, factor;
  } cases[] = {{NAN, 0.0f},         {-5.0f, 0.0f},  {0.0f, 0.0f},   {11.0f, 0.5f},
               {21.9f, 0.9954545f}, {22.0f, 1.0f},  {25.0f, 1.0f},  {28.0f, 1.0f},
               {29.5f, 1.125f},     {31.0f, 1.25f}, {45.0f, 1.25f}, {INFINITY, 1.25f},
               {-INFINITY, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_FLOAT_EQ(brood_temperature_factor(c.t), c.factor);
  }
}

// Brood on row 0 under a real air temperature sits at exactly that temperature.
World brood_at_air(float celsius, BroodStage stage, uint32_t development) {
  // The item is brood row 0, and the world also holds one founding ant in ant row 0, so a worker
  // that emerges becomes ant row 1.
  World w = TestWorld::layered().brood_at(60, 0, stage).build();
  w.site.real_air_temp = celsius;
  w.brood.development[0] = development;
  // A larva grows only while this is 1; eggs and pupae develop whatever it holds, so setting it
  // lets one helper serve all three stages.
  w.brood.fed[0] = 1;
  return w;
}

// Development is a whole number, so the gain is the temperature factor rounded up. Five degrees
// gives 5 / 22, about 0.23, which still counts as 1, and 29 degrees gives about 1.08, which
// already counts as 2. Only a factor of exactly 0 stops growth.
TEST(BroodDevelopment, GainPerStepByTemperature) {
  const struct {
    float t;
    uint32_t gain;
  } cases[] = {{-3.0f, 0}, {0.0f, 0}, {5.0f, 1}, {25.0f, 1}, {28.0f, 1}, {29.0f, 2}, {40.0f, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    for (BroodStage stage : {BroodStage::Egg, BroodStage::Larva, BroodStage::Pupa}) {
      World w = brood_at_air(c.t, stage, 100);
      run_brood_block(w);
      EXPECT_EQ(w.brood.development[0], 100 + c.gain);
    }
  }
}

// Quickened pacing takes a fifth of each real threshold: 240,480 x 0.2 = 48,096 for eggs. A stage
// ends on the step whose gain reaches the threshold, not on the one after.
TEST(BroodDevelopment, StageThresholdsRealAndQuickened) {
  const struct {
    BroodStage stage;
    uint8_t pacing;
    uint32_t threshold;
  } cases[] = {
      {BroodStage::Egg, 1, 48'096},    {BroodStage::Larva, 1, 29'376},
      {BroodStage::Pupa, 1, 41'760},   {BroodStage::Egg, 0, 240'480},
      {BroodStage::Larva, 0, 146'880}, {BroodStage::Pupa, 0, 208'800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << to_byte(c.stage) << " pacing " << int{c.pacing});
    // At 25 degrees the gain is 1, so this item ends the step one short of its threshold and has
    // to keep its stage and its count.
    World below = brood_at_air(25.0f, c.stage, c.threshold - 2);
    below.brood_pacing = c.pacing;
    run_brood_block(below);
    EXPECT_EQ(below.brood.stage[0], c.stage);
    EXPECT_EQ(below.brood.development[0], c.threshold - 1);

    World at = brood_at_air(25.0f, c.stage, c.threshold - 1);
    at.brood_pacing = c.pacing;
    run_brood_block(at);
    // A pupa has no later stage: it leaves the brood store and joins the founding ant as a second
    // one. An egg or larva keeps its row, moves up one stage and starts again from 0.
    if (c.stage == BroodStage::Pupa) {
      EXPECT_TRUE(at.brood.empty());
      EXPECT_EQ(at.ants.size(), 2u);
    } else {
      ASSERT_EQ(at.brood.size(), 1u);
      EXPECT_EQ(to_byte(at.brood.stage[0]), to_byte(c.stage) + 1);
      EXPECT_EQ(at.brood.development[0], 0u);
    }
  }
}

// A fed larva regains 0.00008 condition and pays off one unit of care debt per step; an unfed one
// loses 0.00004 and gains a unit. Condition changes before it is compared with 0.25, so a larva at
// 0.24992 reaches 0.25 and grows in the same step, while one at 0.20008 heals without growing.
TEST(BroodDevelopment, LarvaeNeedFeedingAndCondition) {
  const struct {
    const char* what;
    uint8_t fed;
    float condition;
    float condition_after;
    uint32_t care_debt_after, development_after;
  } cases[] = {
      {"fed and well", 1, 1.0f, 1.0f, 2, 101},
      {"unfed", 0, 1.0f, 0.99996f, 4, 100},
      {"fed but weak recovers without growing", 1, 0.2f, 0.20008f, 2, 100},
      {"fed and just strong enough", 1, 0.24992f, 0.25f, 2, 101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = brood_at_air(25.0f, BroodStage::Larva, 100);
    w.site.moisture.assign(GRID_CELLS, 1.0f);  // no stress from dry soil
    // Good air and no microbes keep the separate stress loss at zero, so the changes in condition
    // below come from feeding alone.
    w.site.fields.oxygen.assign(GRID_CELLS, 1.0f);
    w.site.fields.carbon_dioxide.assign(GRID_CELLS, 0.0f);
    w.site.fields.microbial_pressure.assign(GRID_CELLS, 0.0f);
    w.brood.fed[0] = c.fed;
    w.brood.condition[0] = c.condition;
    // Starting at 3 leaves room to see the debt move either way, to 2 when fed and to 4 when not.
    w.brood.care_debt[0] = 3;
    run_brood_block(w);
    EXPECT_FLOAT_EQ(w.brood.condition[0], c.condition_after);
    EXPECT_EQ(w.brood.care_debt[0], c.care_debt_after);
    EXPECT_EQ(w.brood.development[0], c.development_after);
  }
}

// Stress wears a larva down in winter and between calendar steps alike, but feeding, growth and
// emergence all stop. The two cases reach that state by different routes and have to leave the
// same world.
TEST(BroodDevelopment, NothingButLarvalLossInWinterOrOffTheCalendarStep) {
  const struct {
    const char* what;
    void (*set)(World&);
  } cases[] = {
      {"winter", [](World& w) { w.site.clock.winter_override = WinterOverride::Yes; }},
      {"between calendar steps",
       [](World& w) {
         // A calendar step falls where the site tick divides evenly by the pace; 61 leaves 1 over
         // 60, so this tick is between steps.
         w.site.pace_divisor = 60;
         w.site.tick = 61;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto t =
        TestWorld::layered().brood_at(60, 0, BroodStage::Larva).brood_at(61, 0, BroodStage::Pupa);
    World w = t.build();
    w.site.real_air_temp = 40.0f;  // heat stress: (40 - 34) x 0.125 = 0.75
    w.site.moisture.assign(GRID_CELLS, 1.0f);
    w.site.fields.oxygen.assign(GRID_CELLS, 1.0f);
    w.site.fields.carbon_dioxide.assign(GRID_CELLS, 0.0f);
    w.site.fields.microbial_pressure.assign(GRID_CELLS, 0.0f);
    w.brood.fed[0] = 1;
    // One short of the real pupal threshold and far past the quickened one, so a single
    // development step at either pacing would make this pupa emerge. Its unchanged stage and count
    // show that no step ran.
    w.brood.development[1] = 208'799;
    c.set(w);
    run_brood_block(w);
    // The loss is 0.00003 x 0.75 = 0.0000225. The larva is fed, so the unchanged care debt and
    // development also show that the feeding rules did not run.
    EXPECT_FLOAT_EQ(w.brood.condition[0], 1.0f - 0.00003f * 0.75f);
    EXPECT_EQ(w.brood.care_debt[0], 0u);
    EXPECT_EQ(w.brood.development[0], 0u);
    EXPECT_EQ(w.brood.stage[1], BroodStage::Pupa);
    EXPECT_EQ(w.brood.development[1], 208'799u);
    EXPECT_EQ(w.ants.size(), 1u);
  }
}

// Each middle case spoils one condition and leaves the others harmless, so its loss belongs to
// that stress alone. The cold case, for example, loses 0.00003 x 0.5 = 0.000015. The last case
// spoils all of them and still loses no more than 0.00003 in a tick.
TEST(BroodDevelopment, LarvalConditionLossFromEachStress) {
  const struct {
    const char* what;
    float t, o, c, m, moisture;
    float loss;  // the stress, capped at 1
  } cases[] = {
      {"no stress", 25.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f},
      {"cold", 4.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f},
      {"thin air", 25.0f, 0.15f, 0.0f, 0.0f, 1.0f, 0.5f},
      {"stale air", 25.0f, 1.0f, 0.8f, 0.0f, 1.0f, 0.42857155f},
      {"dry soil", 25.0f, 1.0f, 0.0f, 0.0f, 0.125f, 0.3f},
      {"microbes", 25.0f, 1.0f, 0.0f, 0.25f, 1.0f, 0.25f},
      {"everything at once is capped", 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = brood_at_air(c.t, BroodStage::Larva, 0);
    // Only the larva's own tile is changed, so the test also shows that the stress is read from
    // the tile the brood lies on.
    const size_t i = tile_index(60, 0);
    w.site.fields.oxygen[i] = c.o;
    w.site.fields.carbon_dioxide[i] = c.c;
    w.site.fields.microbial_pressure[i] = c.m;
    w.site.moisture[i] = c.moisture;
    w.site.tick = 1;  // no development step: the loss alone
    // Tick 1 does not divide by 2, so this is not a calendar step. On one, the fed larva would
    // also regain 0.00008, more than the largest stress loss, and the two would mix.
    w.site.pace_divisor = 2;
    run_brood_block(w);
    EXPECT_FLOAT_EQ(w.brood.condition[0], 1.0f - 0.00003f * c.loss);
  }
}

// Two pupae emerge in one step from either side of an egg. Their rows must go without disturbing
// the egg, and the new ants must come out in brood row order, each with its own tile, boldness and
// colony.
TEST(BroodEmergence, PupaeEmergeInRowOrder) {
  auto t = TestWorld::chamber_and_shaft()
               .brood_at(99, 41, BroodStage::Pupa)
               .brood_at(100, 41, BroodStage::Egg)
               .brood_at(101, 41, BroodStage::Pupa);
  World w = t.build();
  w.site.real_air_temp = 25.0f;  // warm enough to develop at row 41
  w.brood_pacing = 1;
  w.brood.development[0] = 41'759;
  w.brood.development[2] = 41'759;
  // Only the second pupa gets an unusual boldness and colony, so traits handed to the wrong ant
  // would show.
  w.brood.boldness[2] = 0.75f;
  w.brood.colony[2] = 4;
  const uint32_t egg_id = w.brood.id[1];
  w.site.clock.tick = 1;
  w.site.tick = 1;
  run_brood_block(w);

  // The egg was row 1 and slides down to row 0 once the pupa before it is gone; its id shows that
  // the right item survived.
  ASSERT_EQ(w.brood.size(), 1u);
  EXPECT_EQ(w.brood.id[0], egg_id);
  ASSERT_EQ(w.ants.size(), 3u);
  EXPECT_EQ(w.ants.position[1], tile_centre(99, 41));
  EXPECT_EQ(w.ants.position[2], tile_centre(101, 41));
  EXPECT_EQ(w.ants.boldness[2], 0.75f);
  EXPECT_EQ(w.ants.colony[2], 4u);
  EXPECT_EQ(w.ants.role[2], AntRole::Nurse);
  EXPECT_EQ(w.ants.behaviour_state[2], BehaviourState::Idle);
  EXPECT_EQ(w.ants.crop[2], 0);
  EXPECT_EQ(event_kinds(w),
            (std::vector{WorldEventKind::WorkerEclosed, WorldEventKind::WorkerEclosed}));
  // Event 1 belongs to the second pupa. Its colony travels in ant_colony, and the event's own
  // colony field stays empty.
  const WorldEvent& e = w.events[1];
  EXPECT_EQ((TilePos{e.x, e.y}), (TilePos{101, 41}));
  EXPECT_EQ(e.ant, w.ants.handle[2]);
  EXPECT_EQ(e.ant_colony, 4u);
  EXPECT_EQ(e.ant_role, to_byte(AntRole::Nurse));
  EXPECT_EQ(e.cause, DeathCause::Eclosion);
  EXPECT_FALSE(e.colony.has_value());
  EXPECT_EQ(w.eclosion_sites, (std::vector<TilePos>{{99, 41}, {101, 41}}));
  EXPECT_EQ(w.workers_eclosed, 2u);
}

// An alate adds to alates_reared and the alate store but makes no ant, no event and no change to
// the worker count. It starts one step short of the real pupal threshold, so this block is the one
// it emerges in.
TEST(BroodEmergence, AlatesGoToTheirStoreWithoutAnEvent) {
  World w = TestWorld::chamber_and_shaft().build();
  w.site.real_air_temp = 25.0f;
  w.brood.add(100, 41, true, true, 0.3f, 5, 1);
  w.brood.stage[0] = BroodStage::Pupa;
  w.brood.development[0] = 208'799;
  w.site.clock.tick = 1;
  run_brood_block(w);
  EXPECT_TRUE(w.brood.empty());
  ASSERT_EQ(w.alates.size(), 1u);
  EXPECT_EQ(w.alates.caste[0], AlateCaste::Male);
  EXPECT_EQ(w.alates.lineage[0], 5);
  // It emerged at the tile's centre and has already climbed one tile.
  EXPECT_EQ(w.alates.position[0], (Vec2f{tile_centre(100, 41).x, tile_centre(100, 41).y - 8.0f}));
  EXPECT_EQ(w.alates_reared, 1u);
  EXPECT_TRUE(w.events.empty());
  EXPECT_EQ(w.ants.size(), 1u);
}

TEST(BroodEmergence, EclosionSitesStopAt256) {
  World w = TestWorld::chamber_and_shaft()
                .brood_at(99, 41, BroodStage::Pupa)
                .brood_at(101, 41, BroodStage::Pupa)
                .build();
  w.site.real_air_temp = 25.0f;
  // One place is left in the list. The first pupa takes it and the second finds the list full: its
  // site is dropped and no older one is pushed out, yet it still counts as an eclosed worker.
  w.eclosion_sites.assign(255, TilePos{1, 1});
  w.brood.development = {208'799, 208'799};
  w.site.clock.tick = 1;
  run_brood_block(w);
  ASSERT_EQ(w.eclosion_sites.size(), 256u);
  EXPECT_EQ(w.eclosion_sites.back(), (TilePos{99, 41}));
  EXPECT_EQ(w.workers_eclosed, 2u);
}

// The base stays the same through the first winter survived and is lower from two on. A trait
// value containing 2 raises it by a tenth: 6,254,640 becomes 6,880,104, and 4,452,912 becomes
// 4,898,203 with the fraction cut off.
TEST(WorkerLifespan, OneDrawWithinNinetyToOneHundredAndTenPercent) {
  const struct {
    uint32_t winters, traits;
    uint64_t base;
  } cases[] = {{0, 0, 6'254'640},
               {1, 0, 6'254'640},
               {2, 0, 4'452'912},
               {0, 2, 6'880'104},
               {5, 3, 4'898'203}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.winters << " winters, traits " << c.traits);
    World w = TestWorld::layered().colony_seed(99).build();
    w.winters_survived = c.winters;
    w.colony_traits = c.traits;
    for (int i = 0; i < 50; ++i) {
      // The copy draws once by hand. If the world's generator then equals it, the function drew
      // exactly once; a second draw would shift every later random choice in the colony.
      ColonyRng copy = w.rng;
      // The remainder runs from 0 to 20, so k is 90 to 110 with both ends possible. For the first
      // base, k = 90 gives a lifespan of 5,629,176.
      const uint64_t k = 90 + copy.next_u64() % 21;
      const uint32_t lifespan = worker_lifespan(w);
      EXPECT_EQ(w.rng, copy);
      EXPECT_EQ(lifespan, c.base * k / 100);
      EXPECT_GE(lifespan, c.base * 90 / 100);
      EXPECT_LE(lifespan, c.base * 110 / 100);
    }
  }
}

// The development steps of an offline hour run one at a time: every item's increment from its
// tile, then each step every item in row order, the emerged rows removed last first and the
// emerged brood turned into workers and alates.
uint32_t develop_step_by_step(World& w, uint32_t steps) {
  // Works as the plain reference for develop_brood_offline. It changes the world it is given and
  // returns how many workers emerged; alates are left out of that count.
  BroodStore& b = w.brood;
  b.sync_columns();
  std::vector<TilePos> heater_list;
  const auto heaters = heater_tiles(w, heater_list);
  const float pacing = w.brood_pacing != 0 ? 0.2f : 1.0f;
  const auto threshold = [&](float ticks) {
    // The lower limit of 1 keeps a threshold from becoming 0, which an item with no gain at all
    // would already have reached.
    return std::max<uint64_t>(sat_cast<uint64_t>(ticks * pacing), 1);
  };
  const uint64_t egg = threshold(240'480.0f), larva = threshold(146'880.0f),
                 pupa = threshold(208'800.0f);
  // The rounded-up gain of each row, in row order. The list is indexed like the store, so it has
  // to be rebuilt whenever rows are removed.
  const auto increments = [&] {
    std::vector<uint32_t> inc;
    for (const TilePos t : b.tile) {
      inc.push_back(sat_cast<uint32_t>(
          std::ceil(brood_temperature_factor(w.temperature_at(t.x, t.y, heaters)))));
    }
    return inc;
  };
  struct Emerged {
    TilePos tile;
    float boldness;
    int32_t lineage;
    uint32_t colony;
    uint8_t alate, caste;
  };
  std::vector<uint32_t> inc = increments();
  uint32_t workers = 0;
  for (uint32_t step = 0; step < steps; ++step) {
    std::vector<size_t> rows;
    for (size_t i = 0; i < b.size(); ++i) {
      uint32_t& dev = b.development[i];
      // The sum is taken in 64 bits because development can sit at the top of 32 bits, where
      // adding 1 would wrap to 0 and the item would miss its threshold.
      const bool reaches_egg = uint64_t{dev} + inc[i] >= egg;
      const bool reaches_larva = uint64_t{dev} + inc[i] >= larva;
      const bool reaches_pupa = uint64_t{dev} + inc[i] >= pupa;
      if (b.stage[i] == BroodStage::Egg) {
        if (reaches_egg) {
          b.stage[i] = BroodStage::Larva;
          // Anything above the threshold is dropped, not carried into the next stage, and the new
          // larva is neither fed nor grown until the next step.
          dev = 0;
          w.eggs_hatched = sat_add(w.eggs_hatched, uint64_t{1});
        } else {
          dev = sat_add(dev, inc[i]);
        }
      } else if (b.stage[i] == BroodStage::Larva) {
        // Any nonzero value heals the larva, but the test further down lets it grow only at
        // exactly 1, so a larva with the value 2 recovers without developing.
        if (b.fed[i] != 0) {
          b.condition[i] = std::min(b.condition[i] + 0.00008f, 1.0f);
          b.care_debt[i] = sat_sub(b.care_debt[i], 1u);
        } else {
          b.condition[i] = std::max(b.condition[i] - 0.00004f, 0.0f);
          b.care_debt[i] = sat_inc(b.care_debt[i]);
        }
        // Written as a negated comparison so that a NaN condition also fails it and the larva does
        // not grow.
        if (b.fed[i] != 1 || !(b.condition[i] >= 0.25f)) continue;
        if (reaches_larva) {
          b.stage[i] = BroodStage::Pupa;
          dev = 0;
          w.larvae_pupated = sat_add(w.larvae_pupated, uint64_t{1});
        } else {
          dev = sat_add(dev, inc[i]);
        }
      } else if (reaches_pupa) {
        // Rows are only noted here; removing one inside the loop would shift the items still to be
        // visited.
        rows.push_back(i);
      } else {
        dev = sat_add(dev, inc[i]);
      }
    }
    // The traits are copied out first, because once rows are removed the saved indices no longer
    // point at these pupae.
    std::vector<Emerged> emerged;
    for (const size_t i : rows) {
      emerged.push_back(
          {b.tile[i], b.boldness[i], b.lineage[i], b.colony[i], b.alate[i], b.caste[i]});
    }
    // Going from the last row to the first keeps the remaining indices valid, since a removal
    // moves only the rows after it.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) b.remove(*r);
    if (!rows.empty()) inc = increments();
    // Emergence follows row order because each worker takes a lifespan draw and a new ant row.
    // Another order would give the same pupae different lifespans and handles; alates take no
    // draw.
    for (const Emerged& e : emerged) {
      const Vec2f at = tile_centre(e.tile.x, e.tile.y);
      if (e.alate != 0) {
        w.alates_reared = sat_inc(w.alates_reared);
        w.alates.add(at.x, at.y, static_cast<AlateCaste>(e.caste), e.boldness, e.lineage);
        continue;
      }
      w.workers_eclosed = sat_inc(w.workers_eclosed);
      ++workers;
      add_eclosion_site(w.eclosion_sites, e.tile);
      const uint32_t lifespan = worker_lifespan(w);
      const AntHandle ant = w.ants.spawn(at.x, at.y, AntRole::Nurse, BehaviourState::Idle, 0,
                                         lifespan, {e.boldness, e.lineage, e.colony});
      EventPayload p;
      p.ant = ant;
      p.ant_colony = e.colony;
      p.ant_role = to_byte(AntRole::Nurse);
      p.cause = DeathCause::Eclosion;
      push_event(w.events, w.site.tick, WorldEventKind::WorkerEclosed, e.tile.x, e.tile.y, p);
    }
  }
  return workers;
}

TEST(DevelopBroodOffline, HoursOfStepsLeaveWhatStepByStepDevelopmentLeaves) {
  constexpr BroodStage EGG = BroodStage::Egg, LARVA = BroodStage::Larva, PUPA = BroodStage::Pupa;
  constexpr uint32_t MAX = std::numeric_limits<uint32_t>::max();
  // Quickened thresholds unless the case says real pacing.
  constexpr uint32_t E = 48'096, L = 29'376, P = 41'760;
  struct Item {
    BroodStage stage;
    uint32_t development;
    uint8_t fed = 1;
    float condition = 1.0f;
    uint32_t care_debt = 0;
    uint8_t alate = 0;
  };
  struct Case {
    std::string what;
    float air_c;
    uint32_t increment;
    uint8_t pacing;
    std::vector<Item> items;
  };
  // Counts are placed around the edges of a 600-step hour. With a gain of 1, an egg at E - 1
  // hatches on the first step, E - 600 on the last step of hour one and E - 601 on the first of
  // hour two. A larva at condition 0.2 needs about 625 healing steps to reach 0.25, so it starts
  // to grow only in the second hour. Other cases cover debt at its top, a zero gain and NaN
  // conditions.
  std::vector<Case> cases = {
      {"eggs hatch at different steps and go unfed",
       25.0f,
       1,
       1,
       {{EGG, E - 1, 0},
        {EGG, E - 300, 0},
        {EGG, E - 600, 0},
        {EGG, E - 601, 0},
        {EGG, E - 1'000, 0}}},
      {"weak fed larvae start to grow when their condition holds",
       25.0f,
       1,
       1,
       {{LARVA, L - 700, 1, 0.2f},
        {LARVA, L - 5, 1, 0.24992f},
        {LARVA, L - 1, 1},
        {LARVA, 100, 2, 0.5f, 7},
        {LARVA, L - 800, 1, 0.9999f, 3}}},
      {"unfed larvae wear down and their debt stops at its top",
       25.0f,
       1,
       1,
       {{LARVA, 5, 0, 0.00012f}, {LARVA, 5, 0, 1.0f, MAX - 5}, {LARVA, 5, 1, 0.3f, 700}}},
      {"pupae emerge at different steps and together",
       25.0f,
       1,
       1,
       {{PUPA, P - 1},
        {EGG, 10},
        {PUPA, P - 1},
        {PUPA, P - 300},
        {PUPA, P - 300, 1, 1.0f, 0, 1},
        {LARVA, 10},
        {PUPA, P - 599},
        {PUPA, P - 600},
        {PUPA, P - 601},
        {PUPA, P - 1'500, 1, 1.0f, 0, 1}}},
      {"heat doubles the pace",
       40.0f,
       2,
       1,
       {{PUPA, P - 3}, {PUPA, P - 2}, {EGG, E - 1'001}, {LARVA, L - 2, 1, 0.2499f}}},
      {"frost stops all but what is already past its threshold",
       -3.0f,
       0,
       1,
       {{EGG, E + 4}, {PUPA, P - 1}, {PUPA, P + 5}, {LARVA, L, 1}, {LARVA, 3, 0, 0.5f}}},
      {"real pacing",
       25.0f,
       1,
       0,
       {{PUPA, 208'800 - 10}, {EGG, 240'480 - 700}, {LARVA, 146'880 - 1'200}, {PUPA, P}}},
      {"a condition that is not a number neither heals nor grows",
       25.0f,
       1,
       1,
       {{LARVA, 50, 1, std::numeric_limits<float>::quiet_NaN()},
        {LARVA, 50, 0, std::numeric_limits<float>::quiet_NaN()},
        {LARVA, MAX, 1}}},
  };
  Case many{"rows moved by many emergences", 25.0f, 1, 1, {}};
  // Sixty rows cycle through the stages with 1 to 1,884 steps left, so removals keep shifting rows
  // through the three hours and a few items do not finish. Every fourth is unfed and every fifth
  // an alate, which mixes draws with emergences that take none.
  for (uint32_t i = 0; i < 60; ++i) {
    const BroodStage stage = static_cast<BroodStage>(i % 3);
    const uint32_t need = stage == EGG ? E : stage == LARVA ? L : P;
    many.items.push_back({stage, need - 1 - (i * 97) % 1'900, static_cast<uint8_t>(i % 4 != 0),
                          0.2f + 0.05f * static_cast<float>(i % 20), i,
                          static_cast<uint8_t>(i % 5 == 0)});
  }
  cases.push_back(many);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w = TestWorld::layered().build();
    w.site.real_air_temp = c.air_c;
    w.brood_pacing = c.pacing;
    for (const Item& item : c.items) {
      w.brood.add(60, 0, item.alate != 0, false, 0.5f, 1, w.colony_id);
      w.brood.stage.back() = item.stage;
      w.brood.development.back() = item.development;
      w.brood.fed.back() = item.fed;
      w.brood.condition.back() = item.condition;
      w.brood.care_debt.back() = item.care_debt;
    }
    // Confirms the gain the case was built around; with another gain its counts would no longer
    // meet the step edges they were chosen for.
    ASSERT_EQ(
        std::ceil(brood_temperature_factor(w.temperature_at(60, 0, std::span<const TilePos>{}))),
        static_cast<float>(c.increment));
    // Copied before either version runs, so both start with the same brood and the same generator
    // state.
    World expected = w;
    // Each hour starts from what the last one left, so a small difference early on grows instead
    // of being hidden.
    for (int hour = 1; hour <= 3; ++hour) {
      SCOPED_TRACE(testing::Message() << "hour " << hour);
      EXPECT_EQ(develop_brood_offline(w, 600, heater_warmth(w)),
                develop_step_by_step(expected, 600));
      ASSERT_EQ(w.brood.size(), expected.brood.size());
      for (size_t i = 0; i < w.brood.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_EQ(w.brood.id[i], expected.brood.id[i]);
        EXPECT_EQ(w.brood.stage[i], expected.brood.stage[i]);
        EXPECT_EQ(w.brood.development[i], expected.brood.development[i]);
        // Compared bit for bit: a NaN must match itself, which plain equality would deny, and
        // rounding from adding many steps at once must not differ from adding them singly.
        EXPECT_EQ(std::bit_cast<uint32_t>(w.brood.condition[i]),
                  std::bit_cast<uint32_t>(expected.brood.condition[i]));
        EXPECT_EQ(w.brood.care_debt[i], expected.brood.care_debt[i]);
      }
      EXPECT_EQ(w.eggs_hatched, expected.eggs_hatched);
      EXPECT_EQ(w.larvae_pupated, expected.larvae_pupated);
      EXPECT_EQ(w.ants.size(), expected.ants.size());
      EXPECT_EQ(w.alates.size(), expected.alates.size());
      EXPECT_EQ(w.state_hash(), expected.state_hash());
    }
  }
}

// Alates climb 8 units a tick, one tile, even between calendar steps. The first would pass the top
// of the map from y = 4 and stops at 0; the second goes from 100 to 92.
TEST(Alates, ClimbAndLeaveWhenTheFlightEnds) {
  World w = TestWorld::layered().build();
  w.alates.add(80.0f, 4.0f, AlateCaste::Queen, 0.5f, 1);
  w.alates.add(80.0f, 100.0f, AlateCaste::Male, 0.5f, 1);
  w.site.tick = 1;
  w.site.pace_divisor = 2;
  run_brood_block(w);
  EXPECT_EQ(w.alates.position[0].y, 0.0f);
  EXPECT_EQ(w.alates.position[1].y, 92.0f);

  // The countdown drops by one per tick, and the store empties on the tick that brings it to 0,
  // not on the tick before.
  w.flight_countdown = 2;
  run_brood_block(w);
  EXPECT_EQ(w.alates.size(), 2u);
  EXPECT_EQ(w.flight_countdown, 1u);
  run_brood_block(w);
  EXPECT_TRUE(w.alates.empty());
  EXPECT_EQ(w.flight_countdown, 0u);
  // Emptying the store does not restart its ids, so later alates cannot share one with those that
  // flew.
  EXPECT_EQ(w.alates.next_id, 2u);
  // With the countdown already at 0 no flight is running, so a new alate stays.
  w.alates.add(80.0f, 4.0f, AlateCaste::Queen, 0.5f, 1);
  run_brood_block(w);
  EXPECT_EQ(w.alates.size(), 1u);
}

}  // namespace
}  // namespace velmora::sim
