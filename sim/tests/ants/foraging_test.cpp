/*
 * Follows food from the ground into the crop, along the trail home and into the granary, first as
 * one full trip and then step by step. Units are conserved along the way: feeding moves them from
 * item to crop, unloading from crop to granary, and a ration of up to five goes back to the ant.
 * The state returned by each step picks the next, and weather, alarm, health and winter can cut
 * the search short. Where movement is random, the tests copy the colony's generator and compare
 * the number of draws.
 */
#include "ants/foraging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ants/food_search.h"
#include "ants/movement.h"
#include "support/ant_turn_fixture.h"
#include "support/test_world.h"
#include "support/tick_fixture.h"
#include "world/granary_capacity.h"

namespace velmora::sim {
namespace {

using test::calm_fields;
using test::draws_since;
using test::TurnOf;

// Noon at 600 ticks to the hour, which is tick 7,200 of the day.
constexpr uint64_t NOON = 12 * 600;

// The queen rests, the fields are calm, it is noon, and the site tick sits between calendar
// steps so the needs stay still.
World settle_at_noon(World w, uint8_t crop = 5) {
  // Row 0 is the queen; her rest outlasts the turns any test here runs, so she does not act.
  w.ants.rest_ticks[0] = 100'000;
  calm_fields(w);
  test::set_time(w, 7, NOON, 1'000);
  // Starts at 1 to leave the queen's crop alone.
  for (size_t r = 1; r < w.ants.size(); ++r) w.ants.crop[r] = crop;
  return w;
}

World forager_on_surface(uint16_t x = 104, BehaviourState s = BehaviourState::Wander) {
  return settle_at_noon(TestWorld::chamber_and_shaft().ant_at(x, 7, AntRole::Forager, s).build());
}

TEST(Foraging, AForagerFetchesFoodHomeAndGoesOutAgain) {
  World w = settle_at_noon(TestWorld::chamber_and_shaft()
                               .ant_at(101, 7, AntRole::Forager)
                               .food_at(104, 7, ItemKind::FoodSeed)
                               .build());
  const size_t a = worker(0);
  // The id and the stock are saved now, since the trip changes the stock and the event names the
  // item by its id.
  const uint32_t item = w.site.food.id[0];
  const uint32_t granary = w.granary;

  using S = BehaviourState;
  std::vector<S> seen{S::Wander};
  std::optional<TilePos> fed_at;
  uint64_t laden_turns = 0;
  // Stops as soon as the sixth state appears, so the ant has no time to begin a second trip that
  // would change the totals checked below.
  for (int turn = 0; turn < 200 && seen.size() < 6; ++turn) {
    const S before = w.ants.behaviour_state[a];
    test::run_ant_update(w);
    const S now = w.ants.behaviour_state[a];
    // The tile is noted on the turn feeding succeeds, because that is where the ant's food memory
    // must point and where its trail begins.
    if (before == S::Feed && now == S::ReturnHomeLaden) fed_at = ant_tile(w.ants, a);
    // Decided by the state before the update, so the turn that reaches the nest counts as laden
    // too.
    if (before == S::ReturnHomeLaden) ++laden_turns;
    if (now != seen.back()) seen.push_back(now);
  }
  EXPECT_EQ(seen, (std::vector<S>{S::Wander, S::SurfaceSearch, S::Feed, S::ReturnHomeLaden,
                                  S::Unload, S::SurfaceSearch}));

  // The seed was claimed and five units taken, filling the crop to ten.
  ASSERT_EQ(w.site.food.size(), 1u);
  EXPECT_EQ(w.site.food.claimant[0], std::optional<uint32_t>(w.colony_id));
  // The seed starts with ten units; a crop of five has room for five more, leaving five.
  EXPECT_EQ(w.site.food.units[0], 5);
  ASSERT_TRUE(fed_at.has_value());
  EXPECT_EQ(w.ants.food_memory[a], fed_at);

  // One deposit per laden turn, the arriving one included.
  EXPECT_EQ(w.ants.trail_deposits[a], laden_turns);
  EXPECT_EQ(w.trail_deposits_total, laden_turns);
  EXPECT_FLOAT_EQ(w.trail.values[tile_index(fed_at->x, fed_at->y)], 1.0f);

  // Ten units delivered, five of them taken back as the ant's ration.
  EXPECT_EQ(w.granary, granary + 5);
  EXPECT_EQ(w.ants.crop[a], 5);
  EXPECT_EQ(w.food_delivered_total, 10u);
  EXPECT_EQ(w.ants.food_delivered[a], 5u);

  const auto harvest = std::find_if(w.events.begin(), w.events.end(), [](const WorldEvent& e) {
    return e.kind == WorldEventKind::FoodHarvested;
  });
  ASSERT_NE(harvest, w.events.end());
  EXPECT_EQ(harvest->item, std::optional<uint32_t>(item));
  EXPECT_EQ(harvest->value, 5u);
  EXPECT_EQ(harvest->value2, 5u);
  EXPECT_EQ((TilePos{harvest->x, harvest->y}), (TilePos{104, 7}));
  EXPECT_EQ(harvest->ant, w.ants.handle[a]);
  EXPECT_EQ(harvest->colony, std::optional<uint32_t>(w.colony_id));

  const WorldEvent& delivered = w.events.back();
  EXPECT_EQ(delivered.kind, WorldEventKind::FoodDelivered);
  EXPECT_EQ(delivered.value, 5u);
  // The delivery event reports the net gain first and the resulting stock second.
  EXPECT_EQ(delivered.value2, w.granary);
}

TEST(Foraging, WhenASearcherTurnsHome) {
  // Each case names only what differs from a healthy forager with four units in clear weather. The
  // pairs at the limits show that three units or an alarm of exactly 0.5 already turn the ant
  // home, and that food in sight overrides the low crop.
  const struct {
    const char* what;
    AntRole role = AntRole::Forager;
    uint8_t crop = 4;
    bool food_near = false;
    Weather weather = Weather::Clear;
    float alarm = 0.0f;
    bool winter = false;
    float health = 1.0f;
    bool home;
  } cases[] = {
      {.what = "four units, no food near: searches on", .home = false},
      {.what = "three units, no food near", .crop = 3, .home = true},
      {.what = "three units, food in sight", .crop = 3, .food_near = true, .home = false},
      {.what = "unwell", .health = 0.5f, .home = true},
      {.what = "rain", .weather = Weather::Rain, .home = true},
      {.what = "wind", .weather = Weather::Wind, .home = true},
      {.what = "cold snap", .weather = Weather::ColdSnap, .home = true},
      {.what = "overcast", .weather = Weather::Overcast, .home = false},
      {.what = "alarm 0.5", .alarm = 0.5f, .home = true},
      {.what = "alarm just below", .alarm = 0.49f, .home = false},
      {.what = "winter", .winter = true, .home = true},
      {.what = "a nurse in the rain keeps searching",
       .role = AntRole::Nurse,
       .weather = Weather::Rain,
       .home = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = TestWorld::chamber_and_shaft().weather(c.weather).ant_at(104, 7, c.role);
    if (c.food_near) t.food_at(108, 7);
    World w = settle_at_noon(t.build(), c.crop);
    const size_t a = worker(0);
    w.ants.health[a] = c.health;
    // A helper with no memory left stops for that reason alone, so the nurse gets some here to let
    // the rain case test the weather.
    w.ants.food_memory_ticks[a] = 100;
    w.alarm.values.set(tile_index(104, 7), c.alarm);
    TurnOf turn(w, c.winter);
    const BehaviourState next = surface_search_step(turn.turn, a);
    // Only the choice of going home is compared; a case that stays out may search on or start
    // feeding.
    EXPECT_EQ(next == BehaviourState::ReturnHome, c.home) << static_cast<int>(next);
  }
}

TEST(Foraging, AHelperWhoseMemoryRanOutStopsSearching) {
  World w = settle_at_noon(TestWorld::chamber_and_shaft().ant_at(104, 7, AntRole::Nurse).build());
  const size_t a = worker(0);
  // With zero ticks left a nurse returns to Wander, not to ReturnHome: it ends its help and does
  // not count as a forager going home.
  w.ants.food_memory_ticks[a] = 0;
  TurnOf turn(w);
  EXPECT_EQ(surface_search_step(turn.turn, a), BehaviourState::Wander);
}

TEST(Foraging, FeedTakesWhatTheCropHasRoomFor) {
  // The amount is the room left up to ten. A crop of 11 must give 0, because 10 - 11 in unsigned
  // arithmetic would wrap to a huge amount.
  const struct {
    const char* what;
    ItemKind kind;
    uint8_t crop;
    std::optional<uint32_t> claim;
    uint16_t taken;
    bool item_stays;
  } cases[] = {
      {"an empty crop takes ten", ItemKind::FoodSeed, 0, std::nullopt, 10, false},
      {"a crop of ten takes nothing", ItemKind::FoodSeed, 10, std::nullopt, 0, true},
      {"a crop above ten takes nothing", ItemKind::FoodSeed, 11, std::nullopt, 0, true},
      {"another colony's item yields nothing", ItemKind::FoodSeed, 0, 9u, 0, true},
      {"the colony's own claim is honoured", ItemKind::FoodSeed, 0, 1u, 10, false},
      {"emptied honeydew stays", ItemKind::Honeydew, 0, std::nullopt, 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = settle_at_noon(
        TestWorld::chamber_and_shaft().ant_at(104, 7, AntRole::Forager).build(), c.crop);
    w.site.food.add(105, 7, c.kind);
    // Ten units let an empty crop drain the honeydew completely, the case in which it must stay in
    // the store with zero units while a seed is removed.
    if (c.kind == ItemKind::Honeydew) w.site.food.units[0] = 10;
    w.site.food.claimant[0] = c.claim;
    const size_t a = worker(0);
    const FeedResult r = feed_step(w, false, a);
    EXPECT_EQ(r.next,
              c.taken > 0 ? BehaviourState::ReturnHomeLaden : BehaviourState::SurfaceSearch);
    EXPECT_EQ(r.harvest.has_value(), c.taken > 0);
    EXPECT_EQ(w.ants.crop[a], c.crop + c.taken);
    EXPECT_EQ(w.site.food.size(), c.item_stays ? 1u : 0u);
    if (c.kind == ItemKind::Honeydew) {
      EXPECT_EQ(w.site.food.units[0], 0);
      // No longer food: nothing is found there.
      EXPECT_FALSE(food_item_at(w.site.food, TilePos{104, 7}, false).has_value());
    }
  }
}

TEST(Foraging, LarvaeWaitingMakeInsectsTheFirstChoice) {
  // Rows follow the order of adding: honeydew 0, seed 1, insect 2. The honeydew lies on the asked
  // tile itself, yet the diagonal insect wins when larvae wait.
  FoodStore food;
  food.add(10, 10, ItemKind::Honeydew);
  food.add(11, 10, ItemKind::FoodSeed);
  food.add(9, 11, ItemKind::FoodInsect);
  EXPECT_EQ(food_item_at(food, TilePos{10, 10}, true), std::optional<size_t>(2));
  EXPECT_EQ(food_item_at(food, TilePos{10, 10}, false), std::optional<size_t>(0));
  // Out of reach is not considered.
  EXPECT_EQ(food_item_at(food, TilePos{13, 10}, true), std::nullopt);
}

TEST(Foraging, UnloadFillsTheGranaryUpToItsCapacity) {
  const uint32_t cap = granary_capacity_for(std::nullopt);
  // The crop is stored first, as far as there is room, and the ration drawn afterwards. From cap -
  // 3 with a crop of 10, three units fill the granary and five are then drawn, giving cap - 5. The
  // ration never exceeds what was brought: a crop of 3 takes back 3, and an empty one takes
  // nothing from a stock of 100.
  const struct {
    const char* what;
    uint32_t granary;
    uint8_t crop;
    uint32_t granary_after;
    uint8_t crop_after;
  } cases[] = {
      {"room for all", 100, 10, 105, 5},
      {"fills to the capacity", cap - 3, 10, cap - 5, 5},
      {"already full: nothing stored, a ration taken", cap, 10, cap - 5, 5},
      {"above the capacity", cap + 50, 10, cap + 45, 5},
      {"an empty crop", 100, 0, 100, 0},
      {"an empty granary, a small crop", 0, 3, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = settle_at_noon(TestWorld::chamber_and_shaft().ant_at(100, 40, AntRole::Nurse).build(),
                             c.crop);
    w.ants.despawn(w.queen);  // the capacity of a colony without a living queen
    // With the queen gone the nurse is the only ant left and moves to row 0, so worker(0) would no
    // longer point at it.
    const size_t a = 0;
    w.granary = c.granary;
    // Removes events from the setup, so the count below covers the unloading alone.
    w.events.clear();
    TurnOf turn(w);
    EXPECT_EQ(unload_step(turn.turn, a), BehaviourState::Wander);
    EXPECT_EQ(w.granary, c.granary_after);
    EXPECT_EQ(w.ants.crop[a], c.crop_after);
    // The total grows by the whole crop brought in, even when the granary was full; the ant's
    // tally grows only by what it did not take back.
    EXPECT_EQ(w.food_delivered_total, c.crop);
    EXPECT_EQ(w.ants.food_delivered[a], uint64_t(c.crop - c.crop_after));
    // An ant that leaves with as much as it brought reports no delivery.
    ASSERT_EQ(w.events.size(), c.crop_after < c.crop ? 1u : 0u);
    if (!w.events.empty()) {
      EXPECT_EQ(w.events[0].kind, WorldEventKind::FoodDelivered);
      EXPECT_EQ(w.events[0].value, uint32_t(c.crop - c.crop_after));
      EXPECT_EQ(w.events[0].value2, c.granary_after);
    }
  }
}

TEST(Foraging, ArrivingHomeUnladen) {
  // The refill is the smallest of what is missing to five and what the granary holds: from 2,
  // three units turn 100 into 97, but a stock of 1 gives only one. A crop of 7 is above five and
  // must not lead to a negative refill.
  const struct {
    const char* what;
    uint32_t granary;
    uint8_t crop;
    bool winter;
    uint32_t granary_after;
    uint8_t crop_after;
    BehaviourState next;
  } cases[] = {
      {"refuels to five", 100, 2, false, 97, 5, BehaviourState::SurfaceSearch},
      {"an empty granary: the crop is kept", 0, 2, false, 0, 2, BehaviourState::SurfaceSearch},
      {"a granary of one", 1, 2, false, 0, 3, BehaviourState::SurfaceSearch},
      {"a full crop takes nothing", 100, 7, false, 100, 7, BehaviourState::SurfaceSearch},
      {"in winter it stays in", 100, 2, true, 97, 5, BehaviourState::Wander},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = settle_at_noon(
        TestWorld::chamber_and_shaft().ant_at(101, 41, AntRole::Forager).build(), c.crop);
    // This step is given the world and not a turn, so winter is set on the clock here.
    w.site.clock.winter_override = c.winter ? WinterOverride::Yes : WinterOverride::No;
    w.granary = c.granary;
    EXPECT_EQ(return_home_step(w, worker(0), false), c.next);
    EXPECT_EQ(w.granary, c.granary_after);
    EXPECT_EQ(w.ants.crop[worker(0)], c.crop_after);
  }
}

TEST(Foraging, ALadenAntWithoutAHomeStepMarksItsTileTwice) {
  for (const float start : {0.0f, 7.5f}) {
    SCOPED_TRACE(start);
    World w = forager_on_surface(104, BehaviourState::ReturnHomeLaden);
    const size_t a = worker(0);
    // Without any reachable distance the grid offers no step home, which forces the fallback.
    w.home_grid = DistanceGrid::new_unreached();
    w.trail.values.set(tile_index(104, 7), start);
    EXPECT_EQ(return_home_step(w, a, true), BehaviourState::ReturnHomeLaden);
    // Two units are laid at once, limited to 8: from 0 the tile gets 2, from 7.5 it gets 8 and not
    // 9.5. The counters below still rise by one.
    EXPECT_FLOAT_EQ(w.trail.values[tile_index(104, 7)], std::min(start + 2.0f, 8.0f));
    EXPECT_EQ(w.ants.trail_deposits[a], 1u);
    EXPECT_EQ(w.trail_deposits_total, 1u);
    EXPECT_NE(ant_tile(w.ants, a), (TilePos{104, 7}));  // it still found a way on
  }
}

// The draws one searching move on a trail takes, worked out on a copy of the generator.
int expected_trail_draws(ColonyRng rng, float boldness) {
  // The generator is passed by value, so rehearsing the draws leaves the world's own sequence
  // untouched. A first draw above half the boldness means following the trail, with no further
  // draw.
  if (rng.next_unit_f32() > boldness * 0.5f) return 1;
  // The limit is a float widened to double; a plain 0.08 would be a slightly different number and
  // could disagree on a draw close to it.
  return rng.next_unit_f64() < static_cast<double>(0.08f) ? 3 : 2;
}

TEST(Foraging, TrailFollowingDraws) {
  int strayed = 0;
  for (uint64_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    World w = settle_at_noon(TestWorld::chamber_and_shaft()
                                 .colony_seed(seed)
                                 .ant_at(104, 7, AntRole::Forager, BehaviourState::SurfaceSearch)
                                 .build());
    const size_t a = worker(0);
    // Full boldness puts the first threshold at 0.5, so both branches are likely to occur among
    // the 24 seeds.
    w.ants.boldness[a] = 1.0f;
    w.trail.values.set(tile_index(104, 7), 1.0f);
    w.trail.values.set(tile_index(105, 7), 2.0f);
    // Copied before the turn, both to predict the number of draws and to measure it afterwards.
    const ColonyRng before = w.rng;
    const int expected = expected_trail_draws(before, 1.0f);
    strayed += expected > 1 ? 1 : 0;
    TurnOf turn(w);
    EXPECT_EQ(follow_pheromone_step(turn.turn, a, false), BehaviourState::SurfaceSearch);
    EXPECT_EQ(draws_since(before, w.rng), expected);
    // Only the single-draw case has a fixed destination, the neighbour with 2.0 against 1.0
    // underfoot; the other branch may end elsewhere.
    if (expected == 1) {
      EXPECT_EQ(ant_tile(w.ants, a), (TilePos{105, 7}));
    }
  }
  EXPECT_GT(strayed, 0);  // the random branch was taken at least once
}

TEST(Foraging, FoodInSightIsApproachedWithoutADraw) {
  World w = forager_on_surface(104, BehaviourState::SurfaceSearch);
  // Four tiles to the right, near enough to be seen; the step closes in by one tile.
  w.site.food.add(108, 7, ItemKind::FoodSeed);
  const ColonyRng before = w.rng;
  TurnOf turn(w);
  EXPECT_EQ(follow_pheromone_step(turn.turn, worker(0), false), BehaviourState::SurfaceSearch);
  EXPECT_EQ(ant_tile(w.ants, worker(0)), (TilePos{105, 7}));
  // Approaching seen food must leave the generator alone, since an extra draw would shift all
  // later random choices of a seeded run.
  EXPECT_EQ(draws_since(before, w.rng), 0);
}

}  // namespace
}  // namespace velmora::sim
