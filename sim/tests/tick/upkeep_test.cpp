/*
 * Checks the bookkeeping that goes with a tick: granary limits and events, crowded brood, position
 * buffers, lifetime records, extinction and food placement. Scenes come from TestWorld and often
 * have rows or counters written directly, so that one call can be tried without running a whole
 * tick. Calls that compare before with after take the earlier state from the test, as a start
 * amount, a previous position, a last count or a flag, so it must be set first. Results are read
 * from the world's fields and its event list, which grows from call to call.
 */
#include "tick/upkeep.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_world.h"
#include "support/tick_fixture.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

// Capacity is flat up to age 5,184,000 and again from 25,920,000. Halfway, at 15,552,000, it is
// the mean of 9,999 and 99,990 rounded down, 54,994. The climb goes in steps: 1,000 past its start
// a straight line would have added 4, yet 9,999 still holds.
TEST(GranaryCapacity, ClimbsWithTheQueensAge) {
  const struct {
    std::optional<uint32_t> age;
    uint32_t capacity;
  } cases[] = {
      {std::nullopt, 9'999}, {0, 9'999},           {5'184'000, 9'999},         {15'552'000, 54'994},
      {25'920'000, 99'990},  {UINT32_MAX, 99'990}, {5'184'000 + 1'000, 9'999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age ? int64_t{*c.age} : -1);
    EXPECT_EQ(granary_capacity_for(c.age), c.capacity);
  }
  uint32_t last = 0;
  for (uint32_t age = 5'000'000; age < 26'000'000; age += 250'000) {
    const uint32_t c = granary_capacity_for(age);
    ASSERT_GE(c, last);
    last = c;
  }
}

}  // namespace
}  // namespace velmora::sim

namespace velmora::sim {
namespace {

using test::event_kinds;

// A tile may hold eight brood, and just the excess leaves, lowest rows first: of 10 items, rows 0
// and 1 move and rows 2 to 9 stay.
TEST(SpreadCrowdedBrood, EarliestRowsLeaveACrowdedTile) {
  const struct {
    int items;
    size_t moved;
  } cases[] = {{8, 0}, {9, 1}, {10, 2}, {12, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    auto t = TestWorld::chamber_and_shaft();
    for (int i = 0; i < c.items; ++i) t.brood_at(100, 41);
    World w = t.build();
    w.spread_crowded_brood();
    for (size_t i = 0; i < w.brood.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(w.brood.tile[i] == (TilePos{100, 41}), i >= c.moved);
    }
    // The nearest uncrowded standable tile, searching up first: (100, 40).
    if (c.moved > 0) {
      EXPECT_EQ(w.brood.tile[0], (TilePos{100, 40}));
    }
  }
}

TEST(SpreadCrowdedBrood, StaysWithNoRoomAnywhere) {
  // A single open tile in the whole map.
  auto t = TestWorld::layered().fill(0, 0, MAP_WIDTH, MAP_HEIGHT, TileMaterial::Stone);
  t.tile(100, 40, TileMaterial::Chamber);
  for (int i = 0; i < 10; ++i) t.brood_at(100, 40);
  World w = t.build();
  w.spread_crowded_brood();
  for (const TilePos& p : w.brood.tile) EXPECT_EQ(p, (TilePos{100, 40}));
}

TEST(GranaryEvents, FullAndEmpty) {
  const struct {
    const char* what;
    uint32_t start, now;
    std::vector<WorldEventKind> events;
  } cases[] = {
      {"rises past the capacity", 9'998, 10'000, {WorldEventKind::GranaryFull}},
      {"reaches it exactly", 9'998, 9'999, {WorldEventKind::GranaryFull}},
      {"stays above it", 10'000, 10'001, {}},
      {"drops to zero", 3, 0, {WorldEventKind::GranaryEmpty}},
      {"was already empty", 0, 0, {}},
      {"falls but not to zero", 3, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = TestWorld::chamber_and_shaft().build();  // a young queen: capacity 9,999
    w.granary = c.now;
    // An event marks a crossing between the start amount and the present one, so a granary that
    // was already full or already empty stays silent.
    w.check_granary(c.start);
    EXPECT_EQ(event_kinds(w), c.events);
    for (const WorldEvent& e : w.events) {
      EXPECT_EQ(e.colony, std::optional<uint32_t>(w.colony_id));
      EXPECT_EQ((TilePos{e.x, e.y}), w.nest_entrance);
    }
  }
}

TEST(GranaryCapacity, FollowsTheLivingQueen) {
  World w = TestWorld::chamber_and_shaft().build();
  w.ants.age[w.queen.row] = 25'920'000;
  EXPECT_EQ(granary_capacity(w), 99'990u);
  w.ants.despawn(w.queen);
  EXPECT_EQ(granary_capacity(w), 9'999u);
}

// The buffers hold x and y side by side, row n at 2n and 2n + 1, so the queen and two workers need
// six floats. One starts too long and the other empty, to show that the call both shrinks and
// grows.
TEST(PositionBuffers, ExactlyTwoPerAnt) {
  World w = TestWorld::chamber_and_shaft().ant_at(99, 41).ant_at(101, 41).build();
  w.current_positions.assign(40, 1.0f);
  w.previous_positions.clear();
  w.ants.previous_position[1] = Vec2f{3.0f, 4.0f};
  w.grow_scratch();
  ASSERT_EQ(w.current_positions.size(), 6u);
  ASSERT_EQ(w.previous_positions.size(), 6u);
  EXPECT_EQ(w.current_positions[2], w.ants.position[1].x);
  EXPECT_EQ(w.current_positions[5], w.ants.position[2].y);
  EXPECT_EQ(w.previous_positions[2], 3.0f);
  EXPECT_EQ(w.previous_positions[3], 4.0f);
}

// Eight position units make a tile, so 12 units are 1.5 tiles, kept as 1 whole and 0.5 over.
// Without the remainder, steps shorter than a tile would never add up.
TEST(PostStep, DistanceWalkedCarriesFractions) {
  World w = TestWorld::chamber_and_shaft().ant_at(99, 41).build();
  const size_t a = 1;
  Vec2f& p = w.ants.position[a];
  w.ants.previous_position[a] = p;
  p.x += 12.0f;
  w.post_step(true, false);
  EXPECT_EQ(w.ants.distance_walked[a], 1u);
  EXPECT_EQ(w.ants.distance_remainder[a], 0.5f);
  EXPECT_EQ(w.worker_distance, 1u);
  EXPECT_EQ(w.worker_distance_remainder, 0.5f);
  // The start point moves up to the present spot before the ant does, so this step measures 4
  // units alone; its half tile completes the 0.5 left over.
  w.ants.previous_position[a] = p;
  p.y += 4.0f;
  w.post_step(true, false);
  EXPECT_EQ(w.ants.distance_walked[a], 2u);
  EXPECT_EQ(w.ants.distance_remainder[a], 0.0f);
  EXPECT_EQ(w.worker_distance, 2u);
  EXPECT_EQ(w.queen_distance, 0u);

  // A 3-4-5 step of the queen, in eighths: 5/8 of a tile.
  Vec2f& q = w.ants.position[w.queen.row];
  w.ants.previous_position[w.queen.row] = q;
  w.ants.previous_position[a] = p;
  q.x += 3.0f;
  q.y += 4.0f;
  w.post_step(true, false);
  EXPECT_EQ(w.queen_distance, 0u);
  EXPECT_EQ(w.queen_distance_remainder, 0.625f);
}

TEST(PostStep, LifetimeRecords) {
  World w = TestWorld::chamber_and_shaft().ant_at(99, 41).ant_at(100, 20).build();
  w.ants.age[2] = 777;
  w.site.corpses.add(99, 41, 1);
  w.site.corpses.add(99, 41, 1);
  w.site.corpses.deposited[1] = 1;
  w.site.predators.add(50, 7, PredatorKind::GroundBeetle);
  w.site.predators.add(60, 7, PredatorKind::WolfSpider);
  // One of the two predators counts as known already, so the first call adds one to those seen;
  // the later drop from two to one adds nothing.
  w.last_predator_count = 1;
  // The milestones this scene reaches are not what this test watches.
  test::first_chamber_seen(w);
  w.first_midden_reached = 1;
  w.first_worker_reached = 1;
  w.first_predator_reached = 1;
  w.post_step(true, false);
  EXPECT_EQ(w.predators_seen, 1u);
  EXPECT_EQ(w.last_predator_count, 2u);
  EXPECT_EQ(w.largest_midden, 1u);
  EXPECT_EQ(w.deepest_row, 41u);
  EXPECT_EQ(w.oldest_death_age, 777u);
  EXPECT_EQ(w.largest_population, 3u);
  EXPECT_EQ(w.most_open_regions, 1u);  // the sky, with the shaft and chamber opening off it
  w.site.predators.remove(0);
  w.post_step(true, false);
  EXPECT_EQ(w.predators_seen, 1u);
  EXPECT_EQ(w.last_predator_count, 1u);
  EXPECT_EQ(w.largest_population, 3u);
  EXPECT_TRUE(w.events.empty());
}

TEST(PostStep, ExtinctionEvents) {
  World w = TestWorld::chamber_and_shaft().build();
  test::first_chamber_seen(w);
  w.ants.despawn(w.queen);
  // The flags say what was alive before the step. True here, they let the loss be reported; false
  // on the second call, they keep the still empty colony from reporting it again.
  w.post_step(true, true);
  EXPECT_EQ(event_kinds(w),
            (std::vector{WorldEventKind::ColonyExtinct, WorldEventKind::EcosystemExtinct}));
  EXPECT_EQ(w.events[0].colony, std::optional<uint32_t>(w.colony_id));
  EXPECT_FALSE(w.events[1].colony.has_value());
  EXPECT_EQ(w.events[1].seq, w.events[0].seq + 1);
  w.post_step(false, false);
  EXPECT_EQ(w.events.size(), 2u);
}

// Food needs a tile inside the live map, no deeper than row 23, with something beside it to cling
// to. Placed or refused, a request logs one event with the tile asked for; only a placement
// carries an item id and amounts.
TEST(PlaceFood, OnlyOnClingingTilesOfTheSurfaceBand) {
  const struct {
    const char* what;
    uint16_t x, y;
    bool placed;
  } cases[] = {
      {"above the grass", 50, 7, true},
      {"in the air", 50, 5, false},
      {"underground in the chamber", 100, 41, false},
      {"shaft at row 23", 100, 23, true},
      {"shaft at row 24", 100, 24, false},
      {"beyond the live map", 300, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = TestWorld::chamber_and_shaft().map_size(MapSize::Small).build();
    w.place_food(c.x, c.y, ItemKind::Honeydew);
    EXPECT_EQ(w.site.food.size(), c.placed ? 1u : 0u);
    ASSERT_EQ(w.events.size(), 1u);
    const WorldEvent& e = w.events[0];
    EXPECT_EQ(e.kind,
              c.placed ? WorldEventKind::FoodPlaced : WorldEventKind::FoodPlacementRejected);
    EXPECT_EQ((TilePos{e.x, e.y}), (TilePos{c.x, c.y}));
    EXPECT_EQ(e.colony, std::optional<uint32_t>(w.colony_id));
    if (c.placed) {
      EXPECT_EQ(e.item, std::optional<uint32_t>(w.site.food.id[0]));
      EXPECT_EQ(e.value, 12u);
      EXPECT_EQ(e.value2, 12u);
    } else {
      EXPECT_FALSE(e.item.has_value());
      EXPECT_EQ(e.value, 0u);
    }
  }
}

}  // namespace
}  // namespace velmora::sim
