/*
 * Founds further colonies on a site that already has an active one, and checks what is refused,
 * what the new colony holds and what stays unchanged. add_colony takes the World by move and gives
 * it back either way: as the result on success, inside the error on refusal. The session is
 * changed in place and gains the new colony in its dormant list. The tests record what they want
 * to compare before the call, because the World is moved away by it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ecosystem/ecosystem.h"
#include "support/test_ecosystem.h"
#include "support/test_world.h"

namespace velmora::sim {
namespace {

using M = TileMaterial;

// Refusals and acceptances of a founding on a shared site. The active colony nests at (100, 40)
// unless a row says otherwise.
TEST(AddColony, TheNestRulesInOrder) {
  const auto small = [] { return TestWorld::layered().map_size(MapSize::Small); };
  const auto at = [](uint16_t x, uint16_t y = 40) { return TestWorld::layered().nest_at(x, y); };
  // Some rows break two rules at once, and the message shows which is tested first: the colony
  // limit before the id, the live map before the fit of the nest. Row (200,156) is off the nest
  // row too, yet is refused as outside.
  const struct {
    const char* what;
    TestEcosystem site;
    uint32_t id;
    // Distance is counted in columns: 304 - 277 = 27 is accepted, 303 - 277 = 26 refused. An
    // existing nest off row 40 brings the same refusal even 200 or 300 columns away, as the last
    // two rows show.
    uint16_t x, y;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {"four dormant, and the id is taken too",
       TestEcosystem(at(100)).colony(2, 150).colony(3, 200).colony(4, 300).colony(5, 350), 2, 450,
       40, "the shared site already has the maximum five colonies"},
      {"three dormant leave room",
       TestEcosystem(at(100)).colony(2, 150).colony(3, 200).colony(4, 300), 5, 450, 40, nullptr},
      {"a dormant colony's id", TestEcosystem(at(100)).colony(2, 200), 2, 400, 40,
       "colony id 2 already exists"},
      {"the active colony's id", TestEcosystem(at(100)), 1, 400, 40, "colony id 1 already exists"},
      {"width 277, x 13", TestEcosystem(small()), 2, 13, 40, nullptr},
      {"width 277, x 12", TestEcosystem(small()), 2, 12, 40,
       "nest site (12,40) cannot fit a complete starter nest"},
      {"width 277, x 252", TestEcosystem(small()), 2, 252, 40, nullptr},
      {"width 277, x 253 by the pond", TestEcosystem(small()), 2, 253, 40,
       "nest site (253,40) cannot fit a complete starter nest"},
      {"width 277, x 263 by the pond", TestEcosystem(small()), 2, 263, 40,
       "nest site (263,40) cannot fit a complete starter nest"},
      {"width 277, x 264 by the pond", TestEcosystem(small()), 2, 264, 40,
       "nest site (264,40) cannot fit a complete starter nest"},
      {"width 277, x 265 at the edge", TestEcosystem(small()), 2, 265, 40,
       "nest site (265,40) cannot fit a complete starter nest"},
      {"width 277, x 277", TestEcosystem(small()), 2, 277, 40,
       "nest site (277,40) is outside the live map"},
      {"below the live map", TestEcosystem(small()), 2, 200, 156,
       "nest site (200,156) is outside the live map"},
      {"width 554, x 265", TestEcosystem(at(100)), 2, 265, 40, nullptr},
      {"off the nest row", TestEcosystem(at(100)), 2, 400, 41,
       "nest site (400,41) cannot fit a complete starter nest"},
      {"row 0", TestEcosystem(at(100)), 2, 400, 0,
       "nest site (400,0) cannot fit a complete starter nest"},
      {"27 from the active nest", TestEcosystem(at(277)), 2, 304, 40, nullptr},
      {"26 from the active nest", TestEcosystem(at(277)), 2, 303, 40,
       "nest site (303,40) is closer than 27 tiles to an existing nest"},
      {"27 from a dormant nest", TestEcosystem(at(100)).colony(2, 400), 3, 373, 40, nullptr},
      {"26 from a dormant nest", TestEcosystem(at(100)).colony(2, 400), 3, 426, 40,
       "nest site (426,40) is closer than 27 tiles to an existing nest"},
      {"an active nest moved off the nest row", TestEcosystem(at(100, 41)), 2, 400, 40,
       "nest site (400,40) is closer than 27 tiles to an existing nest"},
      {"a dormant nest moved off the nest row", TestEcosystem(at(100)).colony(2, 200, 39), 3, 400,
       40, "nest site (400,40) is closer than 27 tiles to an existing nest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto [world, session] = c.site.build_session();
    const uint64_t digest = world.state_hash();
    const std::vector<TileMaterial> tiles = world.site.tiles;
    const size_t dormant = session.dormant_colonies.size();

    auto result =
        Ecosystem::add_colony(session, std::move(world), c.id, 77, c.x, c.y, true, std::nullopt);
    if (c.refusal == nullptr) {
      // The streamed message is evaluated only when the check fails, so error() is not called on a
      // result that holds a World.
      ASSERT_TRUE(result.has_value()) << result.error().message;
      EXPECT_EQ(session.dormant_colonies.size(), dormant + 1);
      continue;
    }
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, c.refusal);
    // The World, the list and the site come back as they were.
    EXPECT_EQ(result.error().world.state_hash(), digest);
    EXPECT_EQ(result.error().world.site.tiles, tiles);
    EXPECT_EQ(session.dormant_colonies.size(), dormant);
  }
}

TEST(AddColony, FilesTheNewColonyDormantInIdOrder) {
  // The ids are spread so that the new 7 has to land between two dormant ones; appending it would
  // give 2, 9, 7.
  auto [world, session] = TestEcosystem(TestWorld::layered().colony_id(5).traits(8))
                              .colony(2, 300)
                              .colony(9, 400)
                              .build_session();
  // Set before the founding, to show below that the new colony takes it over from the active one.
  world.brood_pacing = 1;
  World before = world;

  auto result =
      Ecosystem::add_colony(session, std::move(world), 7, 77, 200, 40, true, std::nullopt);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  World& active = *result;

  std::vector<uint32_t> ids;
  for (const Colony& c : session.dormant_colonies) ids.push_back(c.colony_id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{2, 7, 9}));
  EXPECT_EQ(session.marker, 1);

  const Colony& born = session.dormant_colonies[1];
  EXPECT_EQ(born.nest_entrance, (TilePos{200, 40}));
  // Tile (200,40) times 8 units: this ant starts on the tile's corner, not its centre, which would
  // be (1604, 324).
  EXPECT_EQ(born.ants.position[0], (Vec2f{1600.0f, 320.0f}));
  EXPECT_EQ(born.ants.size(), 6u);
  EXPECT_EQ(born.brood.size(), 12u);
  // One position for each brood item, so this length must match the one above.
  EXPECT_EQ(born.current_positions.size(), 12u);
  EXPECT_EQ(born.colony_traits, 8u);  // the active colony's
  EXPECT_EQ(born.granary, 2'600u);
  EXPECT_EQ(born.brood_pacing, 1);
  EXPECT_EQ(born.map_width, before.map_width);
  ASSERT_FALSE(born.events.empty());
  EXPECT_EQ(born.events.front().kind, WorldEventKind::FoodPlaced);

  // The active colony sees the new nest and the new food, and nothing else changed.
  EXPECT_EQ(active.colony_id, 5u);
  EXPECT_EQ(active.site.tiles[tile_index(200, 40)], M::Chamber);
  EXPECT_GT(active.site.food.size(), before.site.food.size());
  EXPECT_EQ(active.events, before.events);
  // Tiles and food are what a founding may change here. With the new ones copied in, equal hashes
  // mean that nothing else the hash covers has moved.
  before.site.tiles = active.site.tiles;
  before.site.food = active.site.food;
  EXPECT_EQ(active.state_hash(), before.state_hash());
}

TEST(AddColony, FoundressValuesAndClaustralQueens) {
  const struct {
    const char* what;
    // Holds boldness, then lineage. Boldness is kept within 0 to 1, so 1.7 becomes 1 and -0.2
    // becomes 0; lineage 0 becomes 1, while a negative one passes through.
    std::optional<Foundress> foundress;
    float boldness;
    int32_t lineage;
  } cases[] = {
      {"lineage 0 becomes 1", Foundress{0.3f, 0}, 0.3f, 1},
      {"another lineage is kept", Foundress{0.3f, -7}, 0.3f, -7},
      {"boldness above 1", Foundress{1.7f, 4}, 1.0f, 4},
      {"boldness below 0", Foundress{-0.2f, 4}, 0.0f, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto [world, session] = TestEcosystem(TestWorld::layered()).build_session();
    // The false, where the tests above pass true, gives a lone queen without brood instead of 6
    // ants and 12 brood.
    auto result =
        Ecosystem::add_colony(session, std::move(world), 2, 77, 200, 40, false, c.foundress);
    ASSERT_TRUE(result.has_value());
    const Colony& born = session.dormant_colonies.at(0);
    ASSERT_EQ(born.ants.size(), 1u) << "a claustral queen starts alone";
    EXPECT_TRUE(born.brood.empty());
    EXPECT_EQ(born.queen_laying.queen_boldness, c.boldness);
    // The laying record compares as unsigned, the ant store as signed: lineage -7 is 4294967289
    // here and -7 there.
    EXPECT_EQ(born.queen_laying.lineage, static_cast<uint32_t>(c.lineage));
    // The queen's boldness is held twice, in the laying record and at her row in the ant store,
    // and both must agree.
    EXPECT_EQ(born.ants.boldness[born.queen.row], c.boldness);
    EXPECT_EQ(born.ants.lineage[born.queen.row], c.lineage);
  }
}

}  // namespace
}  // namespace velmora::sim
