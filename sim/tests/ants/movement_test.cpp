#include "ants/movement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/ant_turn_fixture.h"
#include "support/test_world.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

using test::draws_since;

// A 1-wide tunnel along row 60 from (200, 60) to the right for `length` tiles, down through
// row 61 at its far end and back left along row 62 to (190, 62): a long bend around rock.
World bend_world(uint32_t length) {
  const uint32_t far = 200 + length;
  return TestWorld::layered()
      .fill(200, 60, length + 1, 1, TileMaterial::Tunnel)
      .tile(far, 61, TileMaterial::Tunnel)
      .fill(190, 62, far - 190 + 1, 1, TileMaterial::Tunnel)
      .build();
}

TEST(BfsNextStep, EdgeCases) {
  const World chamber = TestWorld::chamber_and_shaft().build();
  const World short_bend = bend_world(100);
  const World long_bend = bend_world(170);
  const struct {
    const char* what;
    const World& w;
    TilePos start, target;
    std::optional<TilePos> step;
  } cases[] = {
      {"already on the target", chamber, {100, 41}, {100, 41}, std::nullopt},
      {"a neighbouring target", chamber, {101, 41}, {100, 41}, TilePos{100, 41}},
      {"an unreachable target: toward the closest examined tile",
       chamber,
       {101, 41},
       {90, 41},
       TilePos{100, 41}},
      {"round a bend within 320 tiles", short_bend, {200, 60}, {190, 60}, TilePos{201, 60}},
      {"round a bend beyond 320 tiles", long_bend, {200, 60}, {190, 60}, std::nullopt},
      {"no neighbours at all", chamber, {300, 200}, {300, 100}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AntSearchScratch scratch;
    EXPECT_EQ(bfs_next_step(test::ground_of(c.w), c.start, c.target, scratch), c.step);
  }
}

// The path search as its contract states it: tiles queued breadth first in walkable-neighbour
// order, the first 320 queued examined in turn, the earliest of the closest winning.
std::optional<TilePos> plain_next_step(Tiles tiles, TilePos start, TilePos target) {
  std::vector<std::pair<TilePos, TilePos>> queue;  // tile, first step
  std::vector<uint8_t> seen(GRID_CELLS, 0);
  seen[tile_index(start.x, start.y)] = 1;
  for (const TilePos& n : walkable_neighbours(tiles, start.x, start.y)) {
    seen[tile_index(n.x, n.y)] = 1;
    queue.emplace_back(n, n);
  }
  int32_t best = tile_distance(start, target);
  std::optional<TilePos> step;
  for (size_t head = 0; head < queue.size() && head < 320; ++head) {
    const auto [t, first] = queue[head];
    if (tile_distance(t, target) < best) {
      best = tile_distance(t, target);
      step = first;
    }
    for (const TilePos& n : walkable_neighbours(tiles, t.x, t.y)) {
      if (seen[tile_index(n.x, n.y)] == 0) {
        seen[tile_index(n.x, n.y)] = 1;
        queue.emplace_back(n, first);
      }
    }
  }
  return step;
}

TEST(BfsNextStep, MatchesThePlainSearchInACave) {
  // A seeded cave of tunnels, chambers and pillars, big enough that far targets hit the bound.
  TestWorld builder = TestWorld::layered().fill(150, 40, 120, 50, TileMaterial::Tunnel);
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFFu; };
  for (int i = 0; i < 900; ++i) {
    const uint32_t x = 150 + next() % 120, y = 40 + next() % 50;
    builder.tile(x, y, next() % 4 == 0 ? TileMaterial::Chamber : TileMaterial::Clay);
  }
  const World w = builder.build();
  const GroundMask ground = test::ground_of(w);
  AntSearchScratch scratch;
  const TilePos targets[] = {{160, 45}, {265, 88}, {210, 65}, {30, 200}};
  int compared = 0;
  for (uint32_t y = 40; y < 90; y += 3) {
    for (uint32_t x = 150; x < 270; x += 7) {
      if (!is_standable(w.site.tiles, x, y)) continue;
      const TilePos start{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
      for (const TilePos& target : targets) {
        SCOPED_TRACE(testing::Message()
                     << "from " << x << "," << y << " to " << target.x << "," << target.y);
        EXPECT_EQ(bfs_next_step(ground, start, target, scratch),
                  plain_next_step(w.site.tiles, start, target));
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 200);
}

// One scratch keeps the answers of every search it serves; each must still be the answer of the
// ground searched: masks built apart from each other, and a mask changed since the same question.
TEST(BfsNextStep, KeptAnswersFollowTheGround) {
  const World short_bend = bend_world(100);
  const World long_bend = bend_world(170);
  const GroundMask short_ground = test::ground_of(short_bend);
  const GroundMask long_ground = test::ground_of(long_bend);
  std::vector<TileMaterial> blocked_tiles(short_bend.site.tiles.begin(),
                                          short_bend.site.tiles.end());
  GroundMask blocked = short_ground;
  blocked.set_tile(blocked_tiles, tile_index(201, 60), TileMaterial::Clay);
  // Changed after the first question: far along the bend the search walked, and far from it.
  std::vector<TileMaterial> cut_tiles = blocked_tiles, dug_tiles = blocked_tiles;
  cut_tiles[tile_index(201, 60)] = dug_tiles[tile_index(201, 60)] = TileMaterial::Tunnel;
  GroundMask cut = short_ground, dug = short_ground;
  cut.set_tile(cut_tiles, tile_index(300, 61), TileMaterial::Clay);
  dug.set_tile(dug_tiles, tile_index(450, 200), TileMaterial::Tunnel);
  const TilePos start{200, 60}, target{190, 60};
  const struct {
    const char* what;
    const GroundMask& ground;
    std::optional<TilePos> step;
  } cases[] = {
      {"round the short bend", short_ground, TilePos{201, 60}},
      {"the long bend, its mask built apart", long_ground, std::nullopt},
      {"the short bend blocked after its first step", blocked,
       plain_next_step(blocked_tiles, start, target)},
      {"the short bend again", short_ground, TilePos{201, 60}},
      {"the long bend again", long_ground, std::nullopt},
      {"the short bend cut at its far end", cut, plain_next_step(cut_tiles, start, target)},
      {"the short bend with a tile dug far away", dug, TilePos{201, 60}},
  };
  ASSERT_NE(cases[2].step, cases[0].step);
  ASSERT_NE(cases[5].step, cases[0].step);
  AntSearchScratch scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(bfs_next_step(c.ground, start, target, scratch), c.step);
  }
}

// Answers are kept across changes of the ground that cannot move them: a scratch asking the same
// questions while tiles of a cave change one by one must give the answers of the ground as it
// stands after every change.
TEST(BfsNextStep, KeptAnswersHoldWhileTheGroundChanges) {
  TestWorld builder = TestWorld::layered().fill(150, 40, 120, 50, TileMaterial::Tunnel);
  uint32_t seed = 777;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFFu; };
  for (int i = 0; i < 700; ++i) {
    builder.tile(150 + next() % 120, 40 + next() % 50, TileMaterial::Clay);
  }
  World w = builder.build();
  GroundMask ground = test::ground_of(w);
  AntSearchScratch scratch;
  std::vector<TilePos> starts;
  for (uint32_t y = 41; y < 90; y += 4) {
    for (uint32_t x = 152; x < 270; x += 9) {
      if (is_standable(w.site.tiles, x, y)) {
        starts.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
      }
    }
  }
  const TilePos targets[] = {{160, 45}, {265, 88}, {30, 200}};
  constexpr TileMaterial PAINT[] = {TileMaterial::Clay, TileMaterial::Tunnel, TileMaterial::Chamber,
                                    TileMaterial::Air};
  int compared = 0;
  for (int round = 0; round < 40; ++round) {
    for (size_t k = 0; k < starts.size(); k += 3) {
      const TilePos start = starts[(k + static_cast<size_t>(round)) % starts.size()];
      for (const TilePos& target : targets) {
        SCOPED_TRACE(testing::Message() << "round " << round << " from " << start.x << ","
                                        << start.y << " to " << target.x << "," << target.y);
        EXPECT_EQ(bfs_next_step(ground, start, target, scratch),
                  plain_next_step(w.site.tiles, start, target));
        ++compared;
      }
    }
    // Near the cave most rounds, so that changes fall inside, beside and outside kept searches.
    const uint32_t x = 140 + next() % 140, y = 30 + next() % 70;
    ground.set_tile(w.site.tiles, tile_index(x, y), PAINT[next() % std::size(PAINT)]);
  }
  EXPECT_GT(compared, 1000);
}

TEST(Movers, NeighbourChoices) {
  // Chamber tiles (99..101, 39..41) around the nest entrance (100, 40).
  const struct {
    const char* what;
    TilePos at;
    Heading heading;
    int mover;  // 0 move_to_neighbour toward column c, 1 move_to_best_neighbour toward target
    uint16_t column;
    TilePos target;
    TilePos to;
  } cases[] = {
      {"a higher row beats a column nearer c", {101, 41}, {}, 0, 100, {}, {101, 40}},
      {"among the highest, the column nearest c", {100, 40}, {}, 0, 101, {}, {101, 40}},
      {"best neighbour: nearest the target", {100, 41}, {}, 1, 0, {99, 39}, {99, 41}},
      {"best neighbour: not the tile just left", {100, 41}, {1, 0}, 1, 0, {99, 39}, {101, 41}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = TestWorld::chamber_and_shaft().ant_at(c.at.x, c.at.y).build();
    const size_t a = worker(0);
    w.ants.heading[a] = c.heading;
    if (c.mover == 0) {
      move_to_neighbour(test::ground_of(w), w.ants, c.column, a);
    } else {
      move_to_best_neighbour(test::ground_of(w), w.ants, a, c.target);
    }
    EXPECT_EQ(ant_tile(w.ants, a), c.to);
    EXPECT_EQ(w.ants.position[a], tile_centre(c.to.x, c.to.y));
    EXPECT_EQ(w.ants.heading[a], (Heading{static_cast<int8_t>(c.to.x - c.at.x),
                                          static_cast<int8_t>(c.to.y - c.at.y)}));
  }
}

TEST(Movers, DeadEndStepsBack) {
  World w = TestWorld::layered().fill(50, 60, 2, 1, TileMaterial::Tunnel).ant_at(51, 60).build();
  const size_t a = worker(0);
  w.ants.heading[a] = Heading{1, 0};
  move_to_best_neighbour(test::ground_of(w), w.ants, a, TilePos{60, 60});
  EXPECT_EQ(ant_tile(w.ants, a), (TilePos{50, 60}));
  EXPECT_EQ(w.ants.heading[a], (Heading{-1, 0}));
}

// Advances the world's generator until its next unit draw is at least q, so that a wandering
// step goes straight on.
void until_straight(World& w, float q) {
  for (;;) {
    ColonyRng peek = w.rng;
    if (!(static_cast<double>(q) > peek.next_unit_f64())) return;
    w.rng.next_u64();
  }
}

TEST(Movers, WanderingStepsAndTheirDraws) {
  World w = TestWorld::chamber_and_shaft().ant_at(100, 40).ant_at(300, 200).build();
  const size_t open = worker(0), walled_in = worker(1);
  const float q = (w.ants.boldness[open] * 0.5f + 1.0f) * 0.08f;

  // Straight on with no heading is the first walkable neighbour (down), with one draw.
  until_straight(w, q);
  ColonyRng before = w.rng;
  wander_step(test::ground_of(w), w.ants, open, w.rng);
  EXPECT_EQ(draws_since(before, w.rng), 1);
  EXPECT_EQ(ant_tile(w.ants, open), (TilePos{100, 41}));

  // A turn draws twice and takes the list entry the second draw names.
  w.ants.position[open] = tile_centre(100, 40);
  while (!(static_cast<double>(q) > ColonyRng(w.rng).next_unit_f64())) w.rng.next_u64();
  before = w.rng;
  ColonyRng expect = w.rng;
  expect.next_u64();
  const NeighbourList list = walkable_neighbours(w.site.tiles, 100, 40);
  const TilePos turned = list[expect.next_index_u64(list.size())];
  wander_step(test::ground_of(w), w.ants, open, w.rng);
  EXPECT_EQ(draws_since(before, w.rng), 2);
  EXPECT_EQ(ant_tile(w.ants, open), turned);

  // Walled in rock: no move and no draw.
  before = w.rng;
  const Vec2f was = w.ants.position[walled_in];
  wander_step(test::ground_of(w), w.ants, walled_in, w.rng);
  EXPECT_EQ(draws_since(before, w.rng), 0);
  EXPECT_EQ(w.ants.position[walled_in], was);
}

TEST(Movers, WanderNearNestFollowsStrongScentHome) {
  for (const float scent : {0.39f, 0.4f}) {
    SCOPED_TRACE(scent);
    World w = TestWorld::chamber_and_shaft()
                  .fill(101, 41, 6, 1, TileMaterial::Tunnel)
                  .ant_at(105, 41)
                  .build();
    const size_t a = worker(0);
    w.alarm.values.set(tile_index(105, 41), scent);
    const ColonyRng before = w.rng;
    AntSearchScratch scratch;
    wander_near_nest(test::ground_of(w), w.ants, a, w.rng, w.alarm, w.nest_entrance, scratch);
    if (scent >= 0.4f) {
      EXPECT_EQ(draws_since(before, w.rng), 0);
      EXPECT_EQ(ant_tile(w.ants, a), (TilePos{104, 41}));
    } else {
      EXPECT_GE(draws_since(before, w.rng), 1);
    }
  }
}

TEST(SetAntPosition, PlacesClampsAndRefuses) {
  const struct {
    const char* what;
    bool queen;
    size_t row_offset;  // added to the ant's row
    float x, y;
    bool placed;
    TilePos tile;
  } cases[] = {
      {"a worker onto a chamber tile", false, 0, 99 * 8 + 4, 41 * 8 + 4, true, {99, 41}},
      {"the queen takes the nest with her", true, 0, 99 * 8 + 4, 41 * 8 + 4, true, {99, 41}},
      {"clamped to the map's left edge", false, 0, -50.0f, 7 * 8 + 4, true, {0, 7}},
      {"clamped to the map's right edge", false, 0, 1e9f, 7 * 8 + 4, true, {553, 7}},
      {"into rock", false, 0, 300 * 8, 200 * 8, false, {}},
      {"a row the store does not hold", false, 5, 99 * 8, 41 * 8, false, {}},
      {"not a number", false, 0, NAN, 41 * 8, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = TestWorld::chamber_and_shaft().ant_at(101, 41).build();
    const size_t row = (c.queen ? 0 : worker(0)) + c.row_offset;
    const std::vector<Vec2f> positions = w.ants.position;
    const TilePos nest_before = w.nest_entrance;
    EXPECT_EQ(w.set_ant_position(row, c.x, c.y), c.placed);
    if (!c.placed) {
      EXPECT_EQ(w.ants.position, positions);
      EXPECT_EQ(w.nest_entrance, nest_before);
      continue;
    }
    EXPECT_EQ(ant_tile(w.ants, row), c.tile);
    EXPECT_EQ(w.ants.previous_position[row], w.ants.position[row]);
    const TilePos nest = c.queen ? c.tile : nest_before;
    EXPECT_EQ(w.nest_entrance, nest);
    EXPECT_EQ((TilePos{w.queen_laying.x, w.queen_laying.y}), nest);
  }
}

}  // namespace
}  // namespace velmora::sim
