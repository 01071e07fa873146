/*
 * Builds ecosystems from WorldSetup values and checks what comes out: colony order, founding
 * ticks, map size, error values and repeatability. A setup is validated first, then its sites are
 * put in column order and checked again by recheck_nest_sites, and the colonies are founded one
 * after another on a single shared terrain. World::assemble joins that shared site with one
 * colony, so a digest can be taken per colony. The DefaultWorld tests cover the one-colony
 * shortcut, including a pinned digest that ties its exact state to a number.
 */
#include "ecosystem/construction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "support/test_ecosystem.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

using M = TileMaterial;

constexpr uint64_t CONSTRUCTION_SEED = 4'242;
// Three seasons of 1'296'000 steps come before it, so WINTER_START - 1 is still autumn and 4 *
// 1'296'000 is spring again.
constexpr uint64_t WINTER_START = 3'888'000;  // the first step of the fourth season

// A primary at its default site with one rival on each side of it.
WorldSetup three_colonies() {
  // The rivals go in as 2 and then 3, but their columns are 500 and 40. Neither the order of
  // insertion nor the order of ids matches the order of columns, so a build that forgot to sort
  // would show.
  WorldSetup s;
  s.world_seed = CONSTRUCTION_SEED;
  s.start_tick = WINTER_START;
  s.mode = WorldMode::Sandbox;
  s.primary = ColonySetup{.colony_id = 1, .colony_seed = 10};
  s.rivals.push_back(ColonySetup{.colony_id = 2, .colony_seed = 20, .nest_x = 500, .nest_y = 40});
  s.rivals.push_back(ColonySetup{.colony_id = 3,
                                 .colony_seed = 30,
                                 .nest_x = 40,
                                 .nest_y = 40,
                                 .founding = FoundingMode::Claustral});
  return s;
}

TEST(BuildEcosystem, ColoniesInColumnOrderOnOneSite) {
  const auto built = build_ecosystem_from_setup(three_colonies());
  ASSERT_TRUE(built.has_value());
  const Ecosystem& eco = *built;
  const TilePos primary = default_primary_site(CONSTRUCTION_SEED, MapSize::Standard);
  // The expected order below holds only while the primary's default site lies strictly between the
  // rivals' columns. If terrain changes move it outside, this stops the test here instead of
  // reporting a false sorting error.
  ASSERT_GT(primary.x, 40);
  ASSERT_LT(primary.x, 500);

  // Column 40 belongs to colony 3, the primary stands in between and column 500 belongs to colony
  // 2, hence 3, 1, 2.
  ASSERT_EQ(ids_of(eco.colonies), (std::vector<uint32_t>{3, 1, 2}));
  EXPECT_EQ(eco.colonies[0].nest_entrance, (TilePos{40, 40}));
  EXPECT_EQ(eco.colonies[1].nest_entrance, primary);
  EXPECT_EQ(eco.colonies[2].nest_entrance, (TilePos{500, 40}));
  EXPECT_EQ(eco.rival_contacts, 0u);

  // One starter nest at every site, on the one terrain.
  for (const Colony& c : eco.colonies) {
    SCOPED_TRACE(c.colony_id);
    // The row is fixed at 40, the row of every nest here, and the tile is read from the shared
    // site, so all three chambers must have been dug into the same grid.
    EXPECT_EQ(eco.site.tiles[tile_index(c.nest_entrance.x, 40)], M::Chamber);
    EXPECT_EQ(c.was_winter, 1);
    EXPECT_EQ(c.map_width, 554);
    EXPECT_EQ(c.brood_pacing, 0);
  }
  EXPECT_EQ(eco.colonies[0].ants.size(), 1u) << "the claustral rival's queen is alone";
  EXPECT_EQ(eco.colonies[1].ants.size(), 6u);
  EXPECT_EQ(eco.colonies[1].brood.size(), 12u);

  // The first colony is founded at tick 0, the later ones once the site stands at the start.
  for (size_t i = 0; i < eco.colonies.size(); ++i) {
    // The place in the sorted list decides the tick, not the id: colony 3 comes first here and so
    // carries tick 0, although the primary has id 1.
    SCOPED_TRACE(i);
    const EventLog& log = eco.colonies[i].events;
    ASSERT_FALSE(log.empty());
    // Founding logs at most 48 + 3 food placements. A draw that finds no place for its item logs
    // nothing, so real terrain may give fewer than 51.
    EXPECT_LE(log.size(), 51u);
    for (const WorldEvent& e : log) EXPECT_EQ(e.tick, i == 0 ? 0 : WINTER_START);
  }
  EXPECT_EQ(eco.site.tick, WINTER_START);
  EXPECT_EQ(eco.site.clock.tick, WINTER_START);
  EXPECT_EQ(eco.site.clock.season(), Season::Winter);
}

TEST(BuildEcosystem, ModePaceWinterAndPacing) {
  const struct {
    const char* what;
    WorldMode mode;
    uint64_t start;
    BroodPacing pacing;
    uint64_t pace;
    uint8_t was_winter;
    uint8_t brood_pacing;
  } cases[] = {
      {"Sandbox", WorldMode::Sandbox, 0, BroodPacing::Real, 1, 0, 0},
      {"Real", WorldMode::Real, 0, BroodPacing::Quickened, 60, 0, 1},
      {"the last step of autumn", WorldMode::Sandbox, WINTER_START - 1, BroodPacing::Real, 1, 0, 0},
      {"a winter start", WorldMode::Real, WINTER_START, BroodPacing::Real, 60, 1, 0},
      {"the next year's spring", WorldMode::Sandbox, 4 * 1'296'000, BroodPacing::Real, 1, 0, 0},
  };
  // Mode and brood pacing vary independently: Real mode gives a divisor of 60 with either pacing,
  // and only Quickened sets the colony's pacing byte. The winter flag follows the start tick
  // alone, so a start one step before WINTER_START leaves it at 0 and a start in the second year's
  // spring does too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorldSetup s;
    s.world_seed = CONSTRUCTION_SEED;
    s.primary = ColonySetup{.colony_id = 1, .colony_seed = 10};
    s.mode = c.mode;
    s.start_tick = c.start;
    s.brood_pacing = c.pacing;
    const auto built = build_ecosystem_from_setup(s);
    ASSERT_TRUE(built.has_value());
    ASSERT_EQ(built->colonies.size(), 1u);
    EXPECT_EQ(built->site.pace_divisor, c.pace);
    EXPECT_EQ(built->colonies[0].was_winter, c.was_winter);
    EXPECT_EQ(built->colonies[0].brood_pacing, c.brood_pacing);
  }
}

TEST(BuildEcosystem, MapSizesAndLandscape) {
  const struct {
    const char* what;
    MapSize size;
    uint16_t w, h;
  } cases[] = {
      {"Small", MapSize::Small, 277, 156},
      {"Medium", MapSize::Medium, 400, 225},
      {"Standard", MapSize::Standard, 554, 312},
      {"a byte beyond the sizes builds the small map", static_cast<MapSize>(3), 277, 156},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorldSetup s;
    s.world_seed = CONSTRUCTION_SEED;
    // An explicit site at column 100 fits even the narrowest map, 277 columns, so one setup serves
    // every size.
    s.primary = ColonySetup{.colony_id = 1, .colony_seed = 10, .nest_x = 100, .nest_y = 40};
    s.map_size = c.size;
    s.landscape = Landscape::Wetland;
    const auto built = build_ecosystem_from_setup(s);
    ASSERT_TRUE(built.has_value());
    const SharedSite& site = built->site;
    EXPECT_EQ(site.landscape, Landscape::Wetland);
    EXPECT_EQ(built->colonies[0].map_width, c.w);
    EXPECT_EQ(built->colonies[0].map_height, c.h);
    // The grid is always walked at its full MAP_WIDTH by MAP_HEIGHT, whatever the live size. Tiles
    // at x >= w or y >= h lie outside the live map and must be dry stone.
    size_t stone_outside = 0, outside = 0, stone_inside = 0;
    for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
      for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
        const size_t i = tile_index(x, y);
        if (x < c.w && y < c.h) {
          stone_inside += site.tiles[i] == M::Stone;
          continue;
        }
        ++outside;
        // Stone alone is not enough: a stone tile outside that kept some moisture is not counted,
        // and the totals then differ.
        stone_outside += site.tiles[i] == M::Stone && site.moisture[i] == 0.0f;
      }
    }
    EXPECT_EQ(stone_outside, outside);
    // For the small map the bound is 277 * 156 / 2 = 21'606 stone tiles. Filling the whole grid
    // with stone would satisfy the check above but fail this one.
    EXPECT_LT(stone_inside, size_t{c.w} * c.h / 2) << "the live map keeps its terrain";
  }
}

TEST(BuildEcosystem, ValidationFailuresComeBackUnchanged) {
  WorldSetup s = three_colonies();
  // The second rival now repeats the primary's id, 1, while its site stays valid, so the id is the
  // only thing to refuse.
  s.rivals[1].colony_id = 1;
  const auto built = build_ecosystem_from_setup(s);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error(), (BuildError{SetupError{SetupError::DuplicateColonyId{1}}}));
  EXPECT_EQ(built.error().code(), 1);
  // The setup's own validate() is the yardstick: the builder has to hand on that very error as its
  // detail, not a translation of it.
  EXPECT_EQ(built.error().detail, decltype(built.error().detail){s.validate().error()});
}

TEST(BuildEcosystem, RecheckOfTheSortedSites) {
  const struct {
    const char* what;
    uint16_t width;
    std::vector<TilePos> sites;
    std::optional<TilePos> refused;
  } cases[] = {
      {"27 apart", 554, {{100, 40}, {127, 40}}, std::nullopt},
      {"26 apart: the earlier site", 554, {{100, 40}, {126, 40}, {300, 40}}, TilePos{100, 40}},
      {"a later pair", 554, {{50, 40}, {100, 40}, {126, 40}}, TilePos{100, 40}},
      {"rows differ", 554, {{100, 40}, {300, 41}}, TilePos{300, 41}},
      {"row 0", 554, {{100, 0}}, TilePos{100, 0}},
      {"by the pond", 554, {{253, 40}}, TilePos{253, 40}},
      {"at the left edge", 554, {{12, 40}}, TilePos{12, 40}},
      {"at the right edge of a small map", 277, {{100, 40}, {264 + 1, 40}}, TilePos{265, 40}},
      {"a lone site before a bad pair", 554, {{20, 40}, {200, 40}, {210, 40}}, TilePos{200, 40}},
  };
  // Sites must come in sorted by column, since the spacing is judged between neighbours in the
  // list. At 100 and 126 the gap is 26 and the left one is named; at 127 it is 27 and both pass. A
  // site refused for its own position is named itself, as with column 265 on a map of 277, which
  // is as far from the right end as column 12 is from the left.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(recheck_nest_sites(c.sites, c.width), c.refused);
  }
  EXPECT_EQ((BuildError{BuildError::NestSiteRefused{{100, 40}}}).code(), NEST_SITE_RECHECK_CODE);
}

TEST(BuildEcosystem, SameSetupSameColonies) {
  const auto digests = [] {
    // The whole build is repeated on each call, so nothing is carried from the first list of
    // digests to the second.
    Ecosystem eco = *build_ecosystem_from_setup(three_colonies());
    std::vector<uint64_t> out;
    for (const Colony& c : eco.colonies) out.push_back(World::assemble(eco.site, c).state_hash());
    return out;
  };
  const std::vector<uint64_t> first = digests();
  EXPECT_EQ(first, digests());
  // A set drops duplicates, so equal sizes mean that no two colonies share a digest. The site is
  // common to them, so the difference has to come from the colony's own part.
  EXPECT_EQ(std::set<uint64_t>(first.begin(), first.end()).size(), first.size());
}

TEST(DefaultWorld, OneEstablishedColonyInTheMiddle) {
  const World w = default_world(CONSTRUCTION_SEED, 1);
  EXPECT_EQ(w.colony_id, 1u);
  EXPECT_EQ(w.nest_entrance, (TilePos{277, 40}));
  EXPECT_EQ(w.site.seed, CONSTRUCTION_SEED);
  EXPECT_EQ(w.site.tick, 0u);
  EXPECT_EQ(w.site.pace_divisor, 1u);
  EXPECT_EQ(w.was_winter, 0);
  EXPECT_EQ(w.brood_pacing, 0);
  EXPECT_EQ(w.granary, 2'500u);
  EXPECT_EQ(w.dig_demand, 0.75f);
  EXPECT_EQ(w.site.tiles[tile_index(277, 40)], M::Chamber);

  ASSERT_EQ(w.ants.size(), 6u);
  // A tile is 8 units wide, so the queen's 2216, 320 is the corner of tile (277, 40). The five
  // others stand at tile centres: 2220, 324 on the entrance itself, then left, right, above and
  // below it.
  const Vec2f at[] = {{2216, 320}, {2220, 324}, {2212, 324}, {2228, 324}, {2220, 316}, {2220, 332}};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(w.ants.position[i], at[i]) << i;
  // Two floats per ant, x and y, for six ants.
  EXPECT_EQ(w.current_positions.size(), 12u);

  // Twelve eggs were laid on the entrance; a tile keeps eight, so the first four moved.
  ASSERT_EQ(w.brood.size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    if (i < 4) {
      EXPECT_NE(w.brood.tile[i], (TilePos{277, 40}));
    } else {
      EXPECT_EQ(w.brood.tile[i], (TilePos{277, 40}));
    }
  }
  EXPECT_EQ(w.queen_laying.egg_counter, 12u);
}

// Comparing two runs of one build can't notice a change that affects both alike; a stored number
// can.
TEST(DefaultWorld, PinnedDigest) {
  // One default world's digest. It moves when the terrain, the founding, the starter set or the
  // digest itself changes; when that is meant, print default_world(CONSTRUCTION_SEED,
  // 1).state_hash(), put the new value here and say why in the commit.
  EXPECT_EQ(default_world(CONSTRUCTION_SEED, 1).state_hash(), 9'436'726'303'918'933'564u);
}

TEST(DefaultWorld, SameSeedSameWorld) {
  // Short, as every tick of the default world runs the full-grid passes.
  constexpr int TICKS = 20;
  const auto run = [](uint64_t seed) {
    // The world is built inside the lambda, so construction and ticking are both repeated from the
    // seed.
    World w = default_world(seed, 1);
    for (int i = 0; i < TICKS; ++i) w.tick(true, true);
    return w.state_hash();
  };
  EXPECT_EQ(run(CONSTRUCTION_SEED), run(CONSTRUCTION_SEED));
  // The neighbouring seed must give another digest, otherwise the equality above could hold for a
  // hash that ignores the seed.
  EXPECT_NE(run(CONSTRUCTION_SEED), run(CONSTRUCTION_SEED + 1));
}

}  // namespace
}  // namespace velmora::sim
