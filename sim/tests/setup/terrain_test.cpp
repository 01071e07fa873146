/*
 * Checks generated terrain tile by tile: the fixed bands of rows, the pond, the soil layers, the
 * moisture and the carved nests. Generation takes a seed, a list of nest sites and an optional
 * landscape, and the tests vary one of these while holding the others. The last test pins one
 * whole layout by its hash, so a change that keeps all the general rules but moves a tile still
 * fails.
 */
#include "setup/terrain.h"

#include <gtest/gtest.h>

#include <vector>

#include "fnv1a.h"
#include "setup/starter_nest.h"

namespace velmora::sim {
namespace {

using M = TileMaterial;

constexpr Landscape LANDSCAPES[] = {Landscape::Meadow, Landscape::WoodlandEdge,
                                    Landscape::SandyHeath, Landscape::Wetland};

bool in_pond(uint32_t x, uint32_t y) {
  return x >= POND_FIRST_COLUMN && x <= POND_LAST_COLUMN && y >= POND_FIRST_ROW &&
         y <= POND_LAST_ROW;
}

TEST(GenerateTerrain, BandsPondAndLayersOverSeedsAndLandscapes) {
  int materials_seen[10] = {};
  for (uint64_t seed : {0ull, 1ull, 12345ull, 0xFFFFFFFFFFFFFFFFull, 0x5EED5EED5EEDull}) {
    for (Landscape land : LANDSCAPES) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " " << fmt_name(land));
      // No nest sites are given, so no chamber or shaft breaks the bands checked below.
      const Terrain t = generate_terrain(seed, {}, land);
      ASSERT_EQ(t.tiles.size(), GRID_CELLS);
      ASSERT_EQ(t.moisture.size(), GRID_CELLS);
      for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
        for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
          const M m = t.tiles[tile_index(x, y)];
          ++materials_seen[static_cast<int>(m)];
          // The pond is tested first because its tiles are water whatever band their row belongs
          // to.
          if (in_pond(x, y)) {
            ASSERT_EQ(m, M::Water);
          } else if (y < 8) {
            ASSERT_EQ(m, M::Air);
          } else if (y < 16) {
            ASSERT_EQ(m, M::Grass);
          } else if (y < 24) {
            ASSERT_EQ(m, M::Topsoil);
          } else {
            ASSERT_TRUE(is_soil(m) && m != M::Grass) << x << "," << y;
          }
          if (m == M::Sand) {
            ASSERT_TRUE(y >= 30 && y <= 120) << x << "," << y;
          }
          const float w = t.moisture[tile_index(x, y)];
          ASSERT_GE(w, 0.0f);
          ASSERT_LE(w, 1.0f);
        }
      }
    }
  }
  // The noise must actually make layers: every soil material turns up somewhere.
  for (M m : {M::Topsoil, M::Subsoil, M::Clay, M::Sand, M::Stone}) {
    // The counts add up over all 20 terrains, five seeds by four landscapes, so a material may be
    // rare or absent in a single one.
    EXPECT_GT(materials_seen[static_cast<int>(m)], 1000) << fmt_name(m);
  }
}

TEST(GenerateTerrain, SameSeedSameTilesAndTheSeedsOwnLandscape) {
  const TilePos sites[] = {{100, 40}, {327, 40}};
  const Terrain a = generate_terrain(4242, sites, std::nullopt);
  // With no landscape given, the seed picks it, so naming that same landscape must change nothing.
  const Terrain b = generate_terrain(4242, sites, landscape_from_seed(4242));
  EXPECT_EQ(a.tiles, b.tiles);
  EXPECT_EQ(a.moisture, b.moisture);
  // The landscape stays that of seed 4242, so only the changed seed can account for different
  // tiles.
  EXPECT_NE(a.tiles, generate_terrain(4243, sites, landscape_from_seed(4242)).tiles);
  // Nests are carved with the world seed, in list order, before the pond.
  std::vector<TileMaterial> carved = generate_terrain(4242, {}, std::nullopt).tiles;
  // The tiles carved here already hold the pond, so the result matches only while neither nest
  // reaches into it.
  for (const TilePos& s : sites) carve_starter_nest(carved, s.x, s.y, 4242);
  EXPECT_EQ(carved, a.tiles);
  EXPECT_EQ(a.tiles[tile_index(100, 40)], M::Chamber);
}

TEST(GenerateTerrain, PondOverwritesANest) {
  const TilePos sites[] = {{259, 20}};
  const Terrain t = generate_terrain(3, sites, Landscape::Meadow);
  for (uint32_t y = POND_FIRST_ROW; y <= POND_LAST_ROW; ++y)
    for (uint32_t x = POND_FIRST_COLUMN; x <= POND_LAST_COLUMN; ++x)
      EXPECT_EQ(t.tiles[tile_index(x, y)], M::Water);
  // The nest's centre lies outside the pond and is still chamber, which shows that the nest was
  // carved at all.
  EXPECT_EQ(t.tiles[tile_index(259, 20)], M::Chamber);
}

TEST(GenerateTerrain, Moisture) {
  const struct {
    Landscape land;
    float row0;
  } cases[] = {{Landscape::Meadow, 1.0f},
               {Landscape::WoodlandEdge, 1.0f},
               {Landscape::SandyHeath, 0.82f},
               {Landscape::Wetland, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt_name(c.land));
    const Terrain t = generate_terrain(17, {}, c.land);
    EXPECT_FLOAT_EQ(t.moisture[tile_index(10, 0)], c.row0);
    // Deep enough that nothing is clamped, clay is 0.2 wetter than subsoil in the same row.
    bool compared = false;
    // Looks for the first row that holds both materials and compares one tile of each. Sharing a
    // row rules out any difference due to depth.
    for (uint32_t y = 200; y < MAP_HEIGHT && !compared; ++y) {
      int clay = -1, subsoil = -1;
      for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
        const M m = t.tiles[tile_index(x, y)];
        if (m == M::Clay && clay < 0) clay = static_cast<int>(x);
        if (m == M::Subsoil && subsoil < 0) subsoil = static_cast<int>(x);
      }
      if (clay < 0 || subsoil < 0) continue;
      const float wet = t.moisture[tile_index(static_cast<uint32_t>(clay), y)];
      const float dry = t.moisture[tile_index(static_cast<uint32_t>(subsoil), y)];
      EXPECT_EQ(wet, dry + 0.2f);
      compared = true;
    }
    // Without this, a terrain in which no row held both materials would pass with nothing
    // compared.
    EXPECT_TRUE(compared);
  }
  // This asks for the exact float, where EXPECT_FLOAT_EQ above accepts a few units in the last
  // place.
  EXPECT_EQ(generate_terrain(17, {}, Landscape::SandyHeath).moisture[0], -0.18f + 1.0f);
}

// Saved worlds regenerate their terrain from the seed before installing saved tiles, and the
// default world is regenerated on every start: this layout must never drift.
TEST(GenerateTerrain, KnownLayout) {
  const TilePos sites[] = {{326, 40}};
  const Terrain t = generate_terrain(12345, sites, std::nullopt);
  // The hash takes one byte per tile in storage order, so it also changes if a material's enum
  // value does. Moisture is not part of it.
  Fnv1a h;
  for (M m : t.tiles) h.byte(static_cast<uint8_t>(m));
  EXPECT_EQ(h.value(), 0x4C1739E9F411CEF3ull);
}

}  // namespace
}  // namespace velmora::sim
