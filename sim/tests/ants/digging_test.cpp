/*
 * Covers digging from the scoring of candidate tiles, through the search for a site and the
 * countdown, to the carrying of spoil and the upkeep of crowd counts. The scoring tests call the
 * chooser on a hand-built search view, while the step tests drive one builder through TurnOf or a
 * full update. A site search stores a target and a countdown in the ant, dig_step consumes them,
 * and a finished or refused dig clears the target. Marks, demand, moisture and nearby ants all
 * feed the score, so each test holds still the ones it does not study.
 */
#include "ants/digging.h"

#include <gtest/gtest.h>

#include <bit>

#include "ants/movement.h"
#include "support/ant_turn_fixture.h"
#include "support/test_world.h"
#include "support/tick_fixture.h"

namespace velmora::sim {
namespace {

using test::calm_fields;
using test::TurnOf;

using test::settle;

void set_tile(World& w, uint32_t x, uint32_t y, TileMaterial m) {
  // Writes the tile grid and nothing else, so whatever is derived from it, such as the ground
  // mask, has to be built afterwards.
  w.site.tiles[tile_index(x, y)] = m;
}

// Runs `f` with a search over the world as the ant update would see it.
template <typename F>
auto searching(World& w, F f, size_t acting = 0) {
  // The counts live in the world's scratch and must be built from the current ant positions before
  // the search reads them.
  AntCrowds& crowds = w.tick_scratch.crowds;
  crowds.build(w.ants);
  const GroundMask ground = test::ground_of(w);
  // The fields are filled by position. The search is told whether marks exist by the count and not
  // by scanning the grid, so a test that writes dig_marks must raise dig_mark_count as well.
  const DigSearch s{w.site.tiles, ground,          w.map_width,
                    w.map_height, w.site.moisture, w.site.flood_flags,
                    w.dig_marks,  w.dig_demand,    w.dig_mark_count != 0,
                    w.ants,       crowds,          acting};
  // The ground mask and the search view end with this function, so `f` has to return a value of
  // its own and nothing that points into them.
  auto r = f(s);
  // Clearing leaves the scratch empty for whichever update or search uses it next.
  crowds.clear();
  return r;
}

TEST(Digging, DigTimesBySoil) {
  // A time of 0 means that the material cannot be dug, which is how open tunnel and water drop
  // out.
  const struct {
    TileMaterial m;
    uint32_t ticks;
  } cases[] = {{TileMaterial::Grass, 30}, {TileMaterial::Topsoil, 30}, {TileMaterial::Subsoil, 120},
               {TileMaterial::Clay, 90},  {TileMaterial::Sand, 15},    {TileMaterial::Stone, 180},
               {TileMaterial::Water, 0},  {TileMaterial::Tunnel, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.m));
    EXPECT_EQ(dig_time(c.m), c.ticks);
  }
}

TEST(Digging, DirectionScoresByTheTunnelsShape) {
  // A vertical shaft (200, 30..31) in solid ground, and a separate sideways pair.
  World w = TestWorld::layered().build();
  set_tile(w, 200, 30, TileMaterial::Tunnel);
  set_tile(w, 200, 31, TileMaterial::Tunnel);
  // The gap at (301, 40) is left solid between two open tiles, giving a candidate that would join
  // two spaces.
  set_tile(w, 300, 40, TileMaterial::Tunnel);
  set_tile(w, 302, 40, TileMaterial::Tunnel);
  const Tiles tiles = w.site.tiles;
  // Compared bit for bit: the value is one float step above 0.7f, the trace of the order in which
  // the terms are added. EXPECT_FLOAT_EQ allows four such steps and would miss a reordering.
  EXPECT_EQ(std::bit_cast<uint32_t>(dig_direction_score(tiles, 200, 32)), 0x3F333334u);
  // Going on upwards from the same shaft is worth less than going on downwards, 0.3 against 0.7.
  EXPECT_FLOAT_EQ(dig_direction_score(tiles, 200, 29), 0.3f);
  EXPECT_FLOAT_EQ(dig_direction_score(tiles, 301, 40), -0.4f);  // open on two sides
  EXPECT_FLOAT_EQ(dig_direction_score(tiles, 250, 50), 0.0f);   // no open side
}

TEST(Digging, HighDemandStartsAbovePointSevenOfDemand) {
  // A builder alone in a pocket; its neighbours score 0.25 for moisture and 0.1 for its own
  // company, plus the demand term.
  const struct {
    float demand;
    bool high;
  } cases[] = {{0.75f, true}, {0.7f, false}, {0.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.demand);
    World w = settle(TestWorld::layered()
                         .tile(300, 50, TileMaterial::Tunnel)
                         .ant_at(300, 50, AntRole::Builder)
                         .build());
    // The queen counts as company too, so leaving her near the pocket would change the 0.1 used
    // below.
    w.ants.position[0] = tile_centre(100, 5);  // the queen far off
    w.dig_demand = c.demand;
    const auto r =
        searching(w, [](const DigSearch& s) { return choose_dig_neighbour(s, 300, 50, 2); });
    // Every neighbour has the same shape, so the first (up) wins whenever one survives.
    const float shape = dig_direction_score(w.site.tiles, 300, 49);
    // At a demand of 0.7 this is 0.49 + 0.35 = 0.84, above the 0.5 needed, and the score becomes
    // 0.64 plus the shape. At 0 it is 0.35 and no candidate survives.
    const float target = c.demand * 0.7f + ((0.1f + 0.25f) + 0.0f) - 0.0f;
    if (c.high) {
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(r->target, (TilePos{300, 49}));
      // Above 0.7 the demand, moisture and company terms are not added up at all: the base is 0
      // where the sum would have given 0.525 + 0.35 = 0.875. The comparison is strict, since 0.7
      // itself still takes the ordinary sum.
      EXPECT_FLOAT_EQ(r->score, (0.0f - 0.2f) + shape);
    } else if (target > 0.5f) {
      ASSERT_TRUE(r.has_value());
      EXPECT_FLOAT_EQ(r->score, (target - 0.2f) + shape);
    } else {
      EXPECT_FALSE(r.has_value());  // 0.35 is not worth digging
    }
  }
}

TEST(Digging, CandidatesTieInTheOrderUpDownLeftRight) {
  // Around a lone pocket the four candidates score alike, so only the order of examination
  // decides. Each case blocks the previous winner to reveal the next one.
  const struct {
    const char* what;
    std::vector<TilePos> blocked;
    TilePos expected;
  } cases[] = {
      {"all four", {}, {300, 49}},
      {"up blocked", {{300, 49}}, {300, 51}},
      {"up and down blocked", {{300, 49}, {300, 51}}, {299, 50}},
      {"only right left", {{300, 49}, {300, 51}, {299, 50}}, {301, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = TestWorld::layered().tile(300, 50, TileMaterial::Tunnel).build();
    // Water cannot be dug, so a blocked side leaves the contest without becoming an open neighbour
    // made of tunnel.
    for (const TilePos& b : c.blocked) set_tile(w, b.x, b.y, TileMaterial::Water);
    // Full demand makes each remaining candidate worth digging, so an empty result would mean that
    // it was never considered.
    w.dig_demand = 1.0f;
    const auto r =
        searching(w, [](const DigSearch& s) { return choose_dig_neighbour(s, 300, 50, 0); });
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->target, c.expected);
  }
}

TEST(Digging, TheSurfaceBandIsNeverATarget) {
  // Open pockets at rows 22 and 23 with every neighbour marked.
  World w = TestWorld::layered().build();
  set_tile(w, 300, 22, TileMaterial::Tunnel);
  set_tile(w, 310, 23, TileMaterial::Tunnel);
  for (const TilePos t : {TilePos{300, 21}, TilePos{300, 23}, TilePos{299, 22}, TilePos{301, 22},
                          TilePos{310, 24}, TilePos{309, 23}}) {
    // Marks and full demand are the strongest reasons to dig, so a refusal here can only come from
    // the row.
    w.dig_marks[tile_index(t.x, t.y)] = 1;
    ++w.dig_mark_count;
  }
  w.dig_demand = 1.0f;
  const auto at_22 =
      searching(w, [](const DigSearch& s) { return choose_dig_neighbour(s, 300, 22, 0); });
  // The candidates around this pocket lie on rows 21 to 23, and (300, 23) is refused with the
  // rest; row 23 therefore still belongs to the band.
  EXPECT_FALSE(at_22.has_value());
  const auto at_23 =
      searching(w, [](const DigSearch& s) { return choose_dig_neighbour(s, 310, 23, 0); });
  ASSERT_TRUE(at_23.has_value());
  // The marked tile (309, 23) loses although it is just as close, so row 24 is the first that may
  // be dug.
  EXPECT_EQ(at_23->target, (TilePos{310, 24}));  // the only candidate below the band
}

TEST(Digging, AMarkPullsABuilderAlongTheGallery) {
  // A gallery (200..210, 30) with a marked tile below its far end.
  World w = settle(TestWorld::layered()
                       .fill(200, 30, 11, 1, TileMaterial::Tunnel)
                       .ant_at(200, 30, AntRole::Builder, BehaviourState::FindDigSite)
                       .build());
  w.ants.position[0] = tile_centre(100, 5);
  w.dig_marks[tile_index(210, 31)] = 1;
  w.dig_mark_count = 1;
  // With no demand an unmarked tile stays below the digging threshold, so the builder walks on
  // until the mark is near instead of digging into the gallery wall.
  w.dig_demand = 0.0f;
  const size_t b = worker(0);
  int steps = 0;
  BehaviourState s = BehaviourState::FindDigSite;
  while (s == BehaviourState::FindDigSite && steps < 30) {
    // A new turn for each step lets the search see the position the last step left.
    TurnOf turn(w);
    s = find_dig_site_step(turn.turn, b);
    ++steps;
  }
  EXPECT_EQ(s, BehaviourState::Dig);
  // The far end is ten tiles away and the ant moves a tile at a time, so fewer than nine calls
  // would mean that it chose the mark from a distance.
  EXPECT_GE(steps, 9);
  EXPECT_EQ(w.ants.dig_target[b], std::optional<TilePos>(TilePos{210, 31}));
  // The countdown is taken from the target's soil when the site is chosen, the same 120 that
  // dig_time gives.
  EXPECT_EQ(w.ants.dig_countdown[b], 120u);  // Subsoil
}

TEST(Digging, WithoutMarksAWellShapedTargetBesideTheAntEndsTheSearch) {
  // The shaft's bottom: digging straight on below it is well shaped.
  World w = settle(TestWorld::layered()
                       .fill(200, 26, 1, 5, TileMaterial::Tunnel)
                       .ant_at(200, 30, AntRole::Builder, BehaviourState::FindDigSite)
                       .build());
  w.dig_demand = 1.0f;
  TurnOf turn(w);
  // One call suffices: (200, 31) continues the shaft downwards, the best shape, so the builder
  // takes it without a step.
  EXPECT_EQ(find_dig_site_step(turn.turn, worker(0)), BehaviourState::Dig);
  EXPECT_EQ(w.ants.dig_target[worker(0)], std::optional<TilePos>(TilePos{200, 31}));
  EXPECT_EQ(ant_tile(w.ants, worker(0)), (TilePos{200, 30}));
}

TEST(Digging, NothingToDigSendsTheBuilderBack) {
  World w = settle(TestWorld::layered().ant_at(150, 7, AntRole::Builder).build());
  w.dig_demand = 0.0f;
  // A leftover target from an earlier job; the failed search has to remove it, or a later dig
  // could act on a tile nobody chose.
  w.ants.dig_target[worker(0)] = TilePos{1, 1};
  TurnOf turn(w);
  EXPECT_FALSE(find_dig_site_near(turn.turn, worker(0)));
  EXPECT_EQ(find_dig_site_step(turn.turn, worker(0)), BehaviourState::Wander);
  EXPECT_FALSE(w.ants.dig_target[worker(0)].has_value());
}

// A builder in the chamber about to finish digging `target`.
World about_to_dig(TilePos target, TileMaterial m) {
  // The target need not touch the builder: one test passes (300, 8) while the ant stands at (100,
  // 41). The soil is written after settling and the countdown is 1, so the next dig_step decides
  // the outcome.
  World w = settle(TestWorld::chamber_and_shaft()
                       .ant_at(100, 41, AntRole::Builder, BehaviourState::Dig)
                       .build());
  set_tile(w, target.x, target.y, m);
  w.ants.dig_target[worker(0)] = target;
  w.ants.dig_countdown[worker(0)] = 1;
  return w;
}

TEST(Digging, TheCountdownRunsOutOnItsLastCall) {
  World w = about_to_dig({100, 42}, TileMaterial::Subsoil);
  // From 3, two calls only count down and leave the soil in place; the third reaches zero and
  // opens the tile in that same call, with no extra turn in between.
  w.ants.dig_countdown[worker(0)] = 3;
  TurnOf turn(w);
  EXPECT_EQ(dig_step(turn.turn, worker(0)), BehaviourState::Dig);
  EXPECT_EQ(dig_step(turn.turn, worker(0)), BehaviourState::Dig);
  EXPECT_EQ(w.site.tiles[tile_index(100, 42)], TileMaterial::Subsoil);
  EXPECT_EQ(dig_step(turn.turn, worker(0)), BehaviourState::CarrySpoil);
  EXPECT_EQ(w.site.tiles[tile_index(100, 42)], TileMaterial::Tunnel);
  EXPECT_FALSE(w.ants.dig_target[worker(0)].has_value());
}

TEST(Digging, DugSandIsQueuedToFallBackADayLater) {
  World w = about_to_dig({100, 42}, TileMaterial::Sand);
  w.site.clock.tick = 100;
  TurnOf turn(w);
  EXPECT_EQ(dig_step(turn.turn, worker(0)), BehaviourState::CarrySpoil);
  ASSERT_EQ(w.sand_collapse_queue.size(), 1u);
  EXPECT_EQ(w.sand_collapse_queue[0].x, 100);
  EXPECT_EQ(w.sand_collapse_queue[0].y, 42);
  // The deadline is an absolute tick: 100 + 14,400, one day of ticks after the dig.
  EXPECT_EQ(w.sand_collapse_queue[0].deadline, 14'500u);
}

TEST(Digging, TheGuardRefusesADigThatCutsTheWayToTheSurface) {
  // Dug from below, a Grass tile under open sky takes the ground from beneath the air tile above
  // it: that tile no longer clings, and the one above it can no longer be reached.
  World w = about_to_dig({300, 8}, TileMaterial::Grass);
  TurnOf turn(w);
  // The refusal comes at the end of the countdown. The soil stays, but target and countdown are
  // both reset, so the builder does not try the same tile again next turn.
  EXPECT_EQ(dig_step(turn.turn, worker(0)), BehaviourState::Wander);
  EXPECT_EQ(w.site.tiles[tile_index(300, 8)], TileMaterial::Grass);
  EXPECT_FALSE(w.ants.dig_target[worker(0)].has_value());
  EXPECT_EQ(w.ants.dig_countdown[worker(0)], 0u);
}

TEST(Digging, ATargetGoneOrOffTheMapIsDropped) {
  const struct {
    const char* what;
    TilePos target;
    TileMaterial m;
  } cases[] = {
      {"already dug", {100, 42}, TileMaterial::Tunnel},
      {"water", {100, 42}, TileMaterial::Water},
      {"off the live map", {600, 42}, TileMaterial::Subsoil},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The material goes to (100, 42) in each case and the target is replaced afterwards, so the
    // tile grid is never written at the position off the map.
    World w = about_to_dig({100, 42}, c.m);
    w.ants.dig_target[worker(0)] = c.target;
    TurnOf turn(w);
    EXPECT_EQ(dig_step(turn.turn, worker(0)), BehaviourState::Wander);
    EXPECT_FALSE(w.ants.dig_target[worker(0)].has_value());
    EXPECT_EQ(w.ants.dig_countdown[worker(0)], 0u);
  }
}

TEST(Digging, SpoilFromRowTwentyFourIsCountedAtRowTwentyThree) {
  World w = settle(TestWorld::chamber_and_shaft()
                       .ant_at(100, 24, AntRole::Builder, BehaviourState::CarrySpoil)
                       .build());
  const size_t b = worker(0);
  test::run_ant_update(w);
  EXPECT_EQ(ant_tile(w.ants, b), (TilePos{100, 23}));
  // Arriving on row 23 is not yet a delivery; the load is counted on the next turn, when the
  // builder starts on that row.
  EXPECT_EQ(w.spoil_loads, 0u);
  test::run_ant_update(w);
  EXPECT_EQ(w.spoil_loads, 1u);
  // One load raises three counters together: the world's loads, the builder's own tally and the
  // colony's total.
  EXPECT_EQ(w.ants.soil_moved[b], 1u);
  EXPECT_EQ(w.soil_moved_total, 1u);
  EXPECT_EQ(w.ants.behaviour_state[b], BehaviourState::Wander);
}

TEST(Digging, ACompletedDigIsRecordedAndTheGridsRebuilt) {
  World w = about_to_dig({100, 42}, TileMaterial::Subsoil);
  test::first_chamber_seen(w);
  // Emptied so that the last entry after the tick can only come from this dig.
  w.changed_tiles.clear();
  // The home grid is put out of order first; finding it refilled afterwards shows that the tick
  // rebuilt it because of the dig.
  test::spoil_home_grid(w);
  test::tick_checked(w);
  EXPECT_EQ(w.site.tiles[tile_index(100, 42)], TileMaterial::Tunnel);
  ASSERT_FALSE(w.changed_tiles.empty());
  EXPECT_EQ(w.changed_tiles.back(), (TilePos{100, 42}));
  EXPECT_TRUE(test::home_grid_refilled(w));
  // A tick may raise other events too, so the first dig is looked up by kind and not by its place
  // in the list.
  const auto first_dig = std::find_if(w.events.begin(), w.events.end(), [](const WorldEvent& e) {
    return e.kind == WorldEventKind::FirstDig;
  });
  ASSERT_NE(first_dig, w.events.end());
  EXPECT_EQ((TilePos{first_dig->x, first_dig->y}), (TilePos{100, 42}));
}

TEST(Digging, CrowdCountsMatchAFullCountAsAntsMove) {
  World w = TestWorld::chamber_and_shaft()
                .ant_at(99, 40)
                .ant_at(100, 41)
                .ant_at(100, 30)
                .ant_at(100, 20)
                .ant_at(101, 3)
                .ant_at(552, 308)
                .build();
  AntCrowds& crowds = w.tick_scratch.crowds;
  crowds.build(w.ants);
  // The reference answer: a plain scan of all ants, the queen included, over a square reaching six
  // tiles each way. The incremental counts must equal it at each tile asked.
  auto full_count = [&](int32_t x, int32_t y) {
    uint32_t n = 0;
    for (size_t r = 0; r < w.ants.size(); ++r) {
      const SignedTile t = signed_tile_of(w.ants.position[r]);
      n += (std::abs(t.x - x) <= 6 && std::abs(t.y - y) <= 6) ? 1u : 0u;
    }
    return n;
  };
  // Ant 2 walks down the shaft without being noted yet (it is the acting ant); ant 3 is moved
  // and noted; ant 4 leaves the grid.
  w.ants.position[2] = tile_centre(100, 34);
  w.ants.position[3] = tile_centre(100, 26);
  crowds.moved(3, w.ants.position[3]);
  // This position lies left of the map, so the ant must leave its old count without being added
  // anywhere else.
  w.ants.position[4] = Vec2f{-16.0f, 164.0f};
  crowds.moved(4, w.ants.position[4]);
  // Ant 5 moves along the top rows and ant 6 into the bottom corner, where the reach is clipped.
  w.ants.position[5] = tile_centre(99, 0);
  crowds.moved(5, w.ants.position[5]);
  w.ants.position[6] = tile_centre(553, 311);
  crowds.moved(6, w.ants.position[6]);
  // The list includes edges, the last corner and two points outside the map, where the square has
  // to be clipped without wrapping round to other tiles.
  const SignedTile asked[] = {{100, 40}, {100, 28}, {3, 20},    {0, 20},    {100, 36}, {100, 0},
                              {94, 6},   {105, 7},  {553, 311}, {547, 305}, {-2, 20},  {100, -3}};
  auto expect_full_counts = [&](const char* what, size_t acting) {
    SCOPED_TRACE(what);
    for (const SignedTile at : asked) {
      SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
      EXPECT_EQ(crowds.count_near(w.ants, acting, at.x, at.y, 6), full_count(at.x, at.y));
    }
  };
  // Ant 2 was recorded on row 30 but stands on row 34. Asked at (100, 40), the old row is out of
  // reach and the new one is just inside, so the acting ant must be counted from its live
  // position.
  expect_full_counts("moves noted during an update", 2);
  // Between updates ants move unnoted; the next build counts them where they stand, also when
  // the store has changed size.
  crowds.close();
  w.ants.position[1] = tile_centre(100, 5);
  w.ants.position[4] = tile_centre(101, 2);
  w.ants.position[6] = tile_centre(3, 20);
  crowds.build(w.ants);
  // The store's size is no valid row, so here no ant is treated as acting and the counts alone
  // must be right.
  expect_full_counts("a build over the counts kept", w.ants.size());
  crowds.close();
  // Removing an ant shrinks the store, so the kept counts no longer match it row for row and the
  // build has to cope with that.
  w.ants.despawn(w.ants.handle[5]);
  crowds.build(w.ants);
  expect_full_counts("a build after a despawn", w.ants.size());
  crowds.clear();
}

}  // namespace
}  // namespace velmora::sim
