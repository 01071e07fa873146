/*
 * Checks the founding of a single colony: the queen's random traits, the starting values, the
 * first food around the nest and the starter eggs. found_colony_world takes a finished site and
 * returns a World with a lone queen and no brood; add_starter_brood is a separate step that lays
 * twelve eggs from the queen's laying state. Two generators are involved, the colony's for the
 * queen and another for the food, and the tests replay their draws to predict exact values. The
 * order and number of draws are therefore part of what is checked.
 */
#include "ecosystem/founding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "support/test_world.h"
#include "tick/laying.h"

namespace velmora::sim {
namespace {

using M = TileMaterial;

// Founds on the full grid. Tests that need a smaller live map call found_colony_world themselves.
World found_on(const TestWorld& ground, uint16_t x, uint16_t y, uint64_t seed, uint32_t traits,
               uint32_t id) {
  return found_colony_world(ground.build_site(), x, y, seed, traits, id, MAP_WIDTH, MAP_HEIGHT);
}

TEST(FoundColonyWorld, TheQueenAndHerDraws) {
  const World w = found_on(TestWorld::layered(), 100, 40, 3, 0, 9);

  // The queen's draws are the generator's first three: the whole first output sets her
  // lifespan, the low halves of the next two her boldness and the blend.
  ColonyRng rng = ColonyRng::from_seed(3);
  // These three calls must stay in this order, since each one advances the generator. Swapping the
  // last two would exchange the queen's boldness and the blend.
  const uint64_t r = rng.next_u64();
  const float b = unit_f32(rng.next_u64());
  const float t = unit_f32(rng.next_u64());
  // Equal generators mean that founding took exactly three draws from the colony's sequence; one
  // more or one less would shift everything drawn later.
  EXPECT_EQ(w.rng, rng);

  ASSERT_EQ(w.ants.size(), 1u);
  EXPECT_EQ(w.queen, (AntHandle{0, 1}));
  EXPECT_EQ(w.ants.next_id, 2u);
  EXPECT_EQ(w.ants.position[0], (Vec2f{800.0f, 320.0f}));  // the nest tile's corner
  // The sum is formed in 64 bits because it passes the 32-bit range before the division. With a
  // remainder of 10 it is 10'368'000'000, and dividing by 100 gives 103'680'000 ticks.
  EXPECT_EQ(w.ants.lifespan[0], ((r % 21) * 103'680'000 + 9'331'200'000) / 100);
  EXPECT_EQ(w.ants.boldness[0], b);
  EXPECT_EQ(w.ants.lineage[0], 1);
  EXPECT_EQ(w.ants.colony[0], 9u);
  EXPECT_EQ(w.ants.crop[0], 255);
  EXPECT_EQ(w.ants.behaviour_state[0], BehaviourState::Idle);
  EXPECT_EQ(w.queen_laying, (QueenLayingState{.egg_counter = 0,
                                              .x = 100,
                                              .y = 40,
                                              .reserve = 1.0f,
                                              .laying_drive = 1.0f,
                                              .queen_boldness = b,
                                              .blend_boldness = t,
                                              .blended_eggs_left = 100'000,
                                              .lineage = 1,
                                              .alternate_caste = 0}));
  EXPECT_TRUE(w.brood.empty());
  EXPECT_TRUE(w.alates.empty());
  // Both buffers hold the same point, so the queen has no movement between the previous and the
  // current position.
  EXPECT_EQ(w.current_positions, (std::vector<float>{800.0f, 320.0f}));
  EXPECT_EQ(w.previous_positions, (std::vector<float>{800.0f, 320.0f}));
  EXPECT_EQ(w.surface_grid.values[tile_index(5, 7)], 0) << "navigation is built";
}

TEST(FoundColonyWorld, QueenLifespanSpansEighteenYearsAndTwentyPeriods) {
  // Seeds whose first draw gives the shortest and the longest life: 18 years of 360 days plus
  // none or twenty of the 72-day periods.
  std::optional<uint64_t> shortest, longest;
  // Walks the seeds upwards until both extremes of r % 21 have turned up, keeping the first seed
  // for each. Searching avoids fixed seeds that would go stale if the generator changed.
  for (uint64_t seed = 1; !(shortest && longest); ++seed) {
    const uint64_t r = ColonyRng::from_seed(seed).next_u64();
    if (r % 21 == 0 && !shortest) shortest = seed;
    if (r % 21 == 20 && !longest) longest = seed;
  }
  // The longest life is 93'312'000 + 20'736'000 = 114'048'000 ticks.
  const struct {
    uint64_t seed;
    uint32_t lifespan;
  } cases[] = {{*shortest, 93'312'000}, {*longest, 93'312'000 + 20 * 1'036'800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    EXPECT_EQ(found_on(TestWorld::layered(), 100, 40, c.seed, 0, 1).ants.lifespan[0], c.lifespan);
  }
}

TEST(FoundColonyWorld, FoundingValuesFromTheArguments) {
  const struct {
    const char* what;
    uint16_t x;
    uint32_t traits;
    uint32_t granary;
    uint16_t surface_entrance_x;
  } cases[] = {
      {"no traits", 100, 0, 2'500, 101},
      {"the fuller granary", 100, 8, 2'600, 101},
      {"other bits leave it", 100, 1 | 2 | 4, 2'500, 101},
      {"the entrance column saturates", 65'535, 8 | 2, 2'600, 65'535},
  };
  // Only the bit of value 8 changes the granary, adding 100. The surface entrance is the column
  // right of the nest, and at 65'535 adding one would wrap to 0 in 16 bits, so it stays at the
  // maximum.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const World w =
        found_colony_world(TestWorld::layered().build_site(), c.x, 40, 5, c.traits, 4, 277, 156);
    EXPECT_EQ(w.granary, c.granary);
    // Starts equal to the granary itself, the bonus included.
    EXPECT_EQ(w.granary_last_hour, c.granary);
    EXPECT_EQ(w.colony_traits, c.traits);
    EXPECT_EQ(w.surface_entrance_x, c.surface_entrance_x);
    EXPECT_EQ(w.nest_entrance, (TilePos{c.x, 40}));
    EXPECT_EQ(w.colony_id, 4u);
    EXPECT_EQ(w.map_width, 277);
    EXPECT_EQ(w.map_height, 156);
    EXPECT_EQ(w.earns_points, 1);
    EXPECT_EQ(w.extreme_event_seen, ExtremeEvent::None);
    EXPECT_EQ(w.owned_upgrades, 0u);
    EXPECT_EQ(w.brood_pacing, 0);
  }
}

// The banded ground has its surface on row 7 in every column, so every draw that finds a free
// tile is a placement.
TEST(FoundColonyWorld, FirstFoodAroundTheNest) {
  const World w = found_on(TestWorld::layered().clock_at(1'234), 100, 40, 3, 0, 9);
  const FoodStore& food = w.site.food;
  // Equal counts of events and items mean that every draw was placed, which is why row i of the
  // log can be matched with row i of the food below.
  ASSERT_EQ(w.events.size(), 51u);
  ASSERT_EQ(food.size(), 51u);
  std::set<TilePos> tiles;
  for (size_t i = 0; i < w.events.size(); ++i) {
    SCOPED_TRACE(i);
    const WorldEvent& e = w.events[i];
    EXPECT_EQ(e.kind, WorldEventKind::FoodPlaced);
    EXPECT_EQ(e.tick, 1'234u);
    EXPECT_EQ(e.colony, 9u);
    EXPECT_EQ(e.y, 7);
    ASSERT_EQ(e.item, food.id[i]);
    EXPECT_EQ(food.tile[i], (TilePos{e.x, e.y}));
    tiles.insert(food.tile[i]);
    // Every sixth of the first 48 is an insect, then three honeydew further out.
    const ItemKind kind = i >= 48      ? ItemKind::Honeydew
                          : i % 6 == 5 ? ItemKind::FoodInsect
                                       : ItemKind::FoodSeed;
    EXPECT_EQ(food.kind[i], kind);
    // With the nest at column 100, a reach of 90 covers columns 10 to 190. The honeydew's 270
    // extends past the left edge, so on that side the map ends first.
    const int reach = i >= 48 ? 270 : 90;
    EXPECT_LE(std::abs(int{e.x} - 100), reach);
  }
  EXPECT_EQ(tiles.size(), 51u) << "no two items share a tile";

  // The food comes from its own generator, seeded from the site, not from the colony's.
  ColonyRng food_rng = ColonyRng::from_seed(7 ^ FOUNDING_FOOD_KEY);
  const auto first = static_cast<uint32_t>(food_rng.next_u64());
  // Only the low 32 bits of the draw are used. The remainder runs from 0 to 180, so 0 gives column
  // 10, 90 gives the nest's own column and 180 gives column 190.
  EXPECT_EQ(uint32_t{w.events[0].x}, 100 - 90 + first % 181);
}

TEST(FoundColonyWorld, FirstFoodOnHardGround) {
  const struct {
    const char* what;
    TestWorld ground;
    uint16_t height;
    size_t placed;
    size_t rejected;
  } cases[] = {
      // Every draw reaches a placement that place_food refuses: 48 and 3, all logged.
      {"surface below the live map", TestWorld::layered(), 5, 0, 51},
      {"open down to row 23", TestWorld::layered().fill(0, 0, MAP_WIDTH, 24, M::Air), 312, 0, 0},
  };
  // A live map of 5 rows ends above the surface on row 7, so all 51 placements are tried, refused
  // and logged. With air in rows 0 to 23 no surface is found, so no placement is tried and the log
  // stays empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const World w = found_colony_world(c.ground.build_site(), 100, 40, 3, 0, 1, 554, c.height);
    const auto count = [&](WorldEventKind k) {
      return static_cast<size_t>(std::count_if(w.events.begin(), w.events.end(),
                                               [&](const WorldEvent& e) { return e.kind == k; }));
    };
    EXPECT_EQ(count(WorldEventKind::FoodPlaced), c.placed);
    EXPECT_EQ(count(WorldEventKind::FoodPlacementRejected), c.rejected);
    // Founding logs no other kind of event in these cases.
    EXPECT_EQ(w.events.size(), c.placed + c.rejected);
    EXPECT_EQ(w.site.food.size(), c.placed);
  }
}

TEST(StarterBrood, TwelveEggsNumberedOnFromTheCounter) {
  const struct {
    const char* what;
    uint64_t counter;
    uint32_t blended_left;
    uint32_t blended_after;
  } cases[] = {
      {"a new queen blends every egg", 0, 100'000, 99'988},
      {"the blend runs out part way", 7, 5, 0},
      {"no blend left", 30, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = TestWorld::layered().colony_id(6).build();
    // A reference into the world, so the values set here are the ones add_starter_brood reads and
    // updates.
    QueenLayingState& q = w.queen_laying;
    q.egg_counter = c.counter;
    q.blended_eggs_left = c.blended_left;
    q.lineage = 3;
    q.x = 101;  // the laying tile, not the nest entrance
    add_starter_brood(w);

    // The counter advances by twelve even when no blend is left. The blend count stops at 0 rather
    // than wrapping.
    EXPECT_EQ(q.egg_counter, c.counter + 12);
    EXPECT_EQ(q.blended_eggs_left, c.blended_after);
    ASSERT_EQ(w.brood.size(), 12u);
    const float mean = (q.queen_boldness + q.blend_boldness) * 0.5f;
    for (size_t i = 0; i < 12; ++i) {
      SCOPED_TRACE(i);
      // Starting with five blended eggs, eggs 0 to 4 take the mean of the two boldness values and
      // eggs 5 to 11 the queen's own.
      const float base = i < c.blended_left ? mean : q.queen_boldness;
      // Eggs are numbered from one above the counter, so a counter of 7 gives numbers 8 to 19. The
      // number feeds egg_boldness, and an offset of one would change each egg's value.
      EXPECT_EQ(w.brood.boldness[i], egg_boldness(c.counter + i + 1, 3, base));
      // All twelve stay on the laying tile although that is more than the eight a tile keeps:
      // spreading them out is not part of this step.
      EXPECT_EQ(w.brood.tile[i], (TilePos{101, 40}));
      EXPECT_EQ(w.brood.stage[i], BroodStage::Egg);
      EXPECT_EQ(w.brood.alate[i], 0);
      EXPECT_EQ(w.brood.lineage[i], 3);
      EXPECT_EQ(w.brood.colony[i], 6u);
    }
  }
}

}  // namespace
}  // namespace velmora::sim
