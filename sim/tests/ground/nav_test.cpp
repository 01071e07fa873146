#include "ground/nav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "support/distance_reads.h"

namespace velmora::sim {
namespace {

using M = TileMaterial;
using test::at;

using test::U;

struct NavGrid {
  explicit NavGrid(M fill) : cells(GRID_CELLS, fill) {}
  NavGrid& set(uint32_t x, uint32_t y, M m) {
    cells[tile_index(x, y)] = m;
    return *this;
  }
  NavGrid& rows(uint32_t y0, uint32_t y1, M m) {
    for (uint32_t y = y0; y < y1; ++y) {
      for (uint32_t x = 0; x < MAP_WIDTH; ++x) set(x, y, m);
    }
    return *this;
  }
  Tiles tiles() const { return cells; }
  std::vector<TileMaterial> cells;
};

// The fill exactly as the stepping rules say it, asking walkable_neighbours of every candidate.
DistanceGrid reference_fill(Tiles tiles, const std::vector<TilePos>& seeds) {
  DistanceGrid g = DistanceGrid::new_unreached();
  std::deque<TilePos> queue;
  for (const TilePos& s : seeds) {
    if (!in_grid(s.x, s.y)) continue;
    uint16_t& cell = g.values[tile_index(s.x, s.y)];
    if (cell == U && is_standable(tiles, s.x, s.y)) {
      cell = 0;
      queue.push_back(s);
    }
  }
  constexpr int DIRS[8][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  while (!queue.empty()) {
    const TilePos t = queue.front();
    queue.pop_front();
    const uint16_t next = static_cast<uint16_t>(std::min(at(g, t.x, t.y) + 1, int{U}));
    for (const auto& d : DIRS) {
      const int64_t nx = t.x + d[0], ny = t.y + d[1];
      if (!in_grid(nx, ny)) continue;
      const auto n = TilePos{static_cast<uint16_t>(nx), static_cast<uint16_t>(ny)};
      uint16_t& cell = g.values[tile_index(n.x, n.y)];
      if (cell != U || !is_open(tiles[tile_index(n.x, n.y)])) continue;
      const auto steps = walkable_neighbours(tiles, n.x, n.y);
      if (std::find(steps.begin(), steps.end(), t) == steps.end()) continue;
      cell = next;
      queue.push_back(n);
    }
  }
  return g;
}

TEST(DistanceFill, MatchesTheSteppingRulesOnRandomHabitats) {
  const M materials[] = {M::Air,   M::Air,  M::Air,   M::Tunnel, M::Chamber,
                         M::Grass, M::Clay, M::Stone, M::Water,  M::Sand};
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 gen(seed);
    NavGrid grid(M::Air);
    for (auto& c : grid.cells) c = materials[gen() % std::size(materials)];
    std::vector<TilePos> seeds;
    for (int i = 0; i < 40; ++i) {
      seeds.push_back({static_cast<uint16_t>(gen() % 560), static_cast<uint16_t>(gen() % 316)});
    }
    DistanceGrid fast;
    FillQueue queue;
    fill_distance_grid(fast, grid.tiles(), seeds, queue);
    const DistanceGrid expected = reference_fill(grid.tiles(), seeds);
    EXPECT_TRUE(fast.values == expected.values);
    GroundMask mask;
    mask.sync(grid.tiles());
    DistanceGrid over_mask;
    fill_distance_grid(over_mask, mask, seeds, queue);
    EXPECT_TRUE(over_mask.values == expected.values);
    // Seeded by rows, over the tiles and over their mask.
    DistanceGrid rows_tiles, rows_mask;
    fill_distance_grid_from_rows(rows_tiles, grid.tiles(), 0, EXPOSED_ROWS, 300, queue);
    fill_distance_grid_from_rows(rows_mask, mask, 0, EXPOSED_ROWS, 300, queue);
    EXPECT_TRUE(rows_tiles.values == rows_mask.values);
    // Each step down the field is the same over either.
    for (uint32_t y = 0; y < MAP_HEIGHT; y += 7) {
      for (uint32_t x = 0; x < MAP_WIDTH; x += 3) {
        ASSERT_EQ(DistanceGrid::downhill_step(fast, grid.tiles(), x, y),
                  DistanceGrid::downhill_step(fast, mask, x, y));
      }
    }
    EXPECT_GT(std::count_if(fast.values.begin(), fast.values.end(),
                            [](uint16_t v) { return v > 1 && v != U; }),
              100);
  }
}

TEST(DistanceFill, OnlyStandableSeedsTake) {
  NavGrid grid(M::Air);
  grid.rows(10, MAP_HEIGHT, M::Grass).set(5, 20, M::Tunnel);
  DistanceGrid g;
  // Solid, open but floating, enclosed tunnel (standable), outside the grid.
  const TilePos seeds[] = {{5, 12}, {5, 3}, {5, 20}, {600, 9}, {5, 20}};
  fill_distance_grid(g, grid.tiles(), seeds);
  EXPECT_EQ(at(g, 5, 12), U);
  EXPECT_EQ(at(g, 5, 3), U);
  EXPECT_EQ(at(g, 5, 20), 0);
  EXPECT_EQ(std::count(g.values.begin(), g.values.end(), U), std::ptrdiff_t(GRID_CELLS - 1));
}

TEST(DistanceFill, NoTileIsReachedThroughOneNothingClingsTo) {
  // Flat ground at row 10: row 9 clings, row 8 can step down onto row 9 but cannot be clung
  // to, so row 7 is never reached.
  NavGrid grid(M::Air);
  grid.rows(10, MAP_HEIGHT, M::Grass);
  DistanceGrid g;
  const TilePos seeds[] = {{5, 9}};
  fill_distance_grid(g, grid.tiles(), seeds);
  EXPECT_EQ(at(g, 5, 9), 0);
  EXPECT_EQ(at(g, 6, 9), 1);
  EXPECT_EQ(at(g, 5, 8), 1);
  EXPECT_EQ(at(g, 6, 8), 2);  // through (6, 9): diagonals need both corners solid in the open
  EXPECT_EQ(at(g, 5, 7), U);
  EXPECT_EQ(at(g, 553, 9), 548);
  EXPECT_EQ(at(g, 5, 10), U);  // only open tiles take a value
}

TEST(DistanceFill, FilteredSeedsEveryStandableTileOfTheRows) {
  NavGrid grid(M::Air);
  grid.rows(10, MAP_HEIGHT, M::Grass).set(3, 10, M::Tunnel).set(3, 11, M::Tunnel);
  DistanceGrid g;
  fill_distance_grid_filtered(g, grid.tiles(), 0, 8);
  EXPECT_EQ(at(g, 3, 7), U);  // rows 0..7 float above the ground
  fill_distance_grid_filtered(g, grid.tiles(), 9, 10);
  EXPECT_EQ(at(g, 0, 9), 0);
  EXPECT_EQ(at(g, 3, 11), 2);
  EXPECT_EQ(at(g, 2, 8), 1);
  EXPECT_EQ(at(g, 3, 9), 0);  // standable without clinging: a seed, but a dead end
  EXPECT_EQ(at(g, 3, 8), U);
  fill_distance_grid_filtered(g, grid.tiles(), 300, 400);  // rows past the grid are skipped
  EXPECT_EQ(std::count(g.values.begin(), g.values.end(), U), std::ptrdiff_t(GRID_CELLS));
}

TEST(DistanceFill, CountsPastTheLimitReadAsUnreached) {
  // A winding tunnel longer than the largest count: every other row is a tunnel, joined at
  // alternate ends through the solid row between.
  NavGrid grid(M::Stone);
  uint32_t last_row = 0;
  for (uint32_t y = 1; y + 1 < MAP_HEIGHT; y += 2) {
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) grid.set(x, y, M::Tunnel);
    if (y + 3 < MAP_HEIGHT) grid.set(((y / 2) % 2 == 0) ? MAP_WIDTH - 1 : 0, y + 1, M::Tunnel);
    last_row = y;
  }
  DistanceGrid g;
  const TilePos seeds[] = {{0, 1}};
  fill_distance_grid(g, grid.tiles(), seeds);
  // The fill ends, the counts run up to the largest one, and the far end stays unreached.
  uint16_t largest = 0;
  for (uint16_t v : g.values) {
    if (v != U) largest = std::max(largest, v);
  }
  EXPECT_EQ(largest, 0xFFFE);
  EXPECT_EQ(at(g, 0, last_row), U);
  EXPECT_EQ(at(g, MAP_WIDTH - 1, last_row), U);
}

// Opens one tile through the mask and repairs the fill of the exposed rows for it, checking the
// repair against a fresh fill; a repair that lost a count, or gave up, is taken back with the
// tile. Returns what the repair found.
FillRepair dig_and_repair(std::vector<TileMaterial>& tiles, GroundMask& mask, DistanceGrid& fill,
                          TilePos at, FillRepairScratch& scratch) {
  const size_t i = tile_index(at.x, at.y);
  const TileMaterial before = tiles[i];
  const std::vector<uint16_t> counts_before = fill.values;
  mask.set_tile(tiles, i, M::Tunnel);
  DistanceGrid fresh;
  fill_distance_grid_filtered(fresh, tiles, 0, EXPOSED_ROWS);
  const FillRepair result = repair_filtered_fill(fill, mask, 0, EXPOSED_ROWS, at, scratch);
  bool lost = false;
  for (size_t c = 0; c < GRID_CELLS; ++c)
    lost = lost || (counts_before[c] != U && fresh.values[c] == U);
  if (result == FillRepair::Undecided) {
    EXPECT_TRUE(fill.values == counts_before);
  } else {
    EXPECT_TRUE(fill.values == fresh.values);
    EXPECT_EQ(result == FillRepair::LostReach, lost);
  }
  if (result != FillRepair::Kept) {
    if (result == FillRepair::LostReach) undo_fill_repair(fill, scratch);
    mask.set_tile(tiles, i, before);
    EXPECT_TRUE(fill.values == counts_before);
  }
  return result;
}

// Ground of random materials below six rows of air, drawn from `gen`.
NavGrid random_ground(std::mt19937& gen) {
  const M materials[] = {M::Tunnel, M::Tunnel, M::Chamber, M::Clay, M::Clay,
                         M::Clay,   M::Sand,   M::Stone,   M::Air};
  NavGrid grid(M::Clay);
  grid.rows(0, 6, M::Air);
  for (uint32_t y = 6; y < MAP_HEIGHT; ++y) {
    for (uint32_t x = 0; x < MAP_WIDTH; ++x)
      grid.set(x, y, materials[gen() % std::size(materials)]);
  }
  return grid;
}

TEST(FillRepair, MatchesAFreshFillAfterEachDig) {
  for (uint32_t seed = 1; seed <= 2; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 gen(seed);
    NavGrid grid = random_ground(gen);
    GroundMask mask;
    mask.sync(grid.tiles());
    DistanceGrid fill;
    FillQueue queue;
    fill_distance_grid_filtered(fill, mask, 0, EXPOSED_ROWS, queue);
    FillRepairScratch scratch;
    int outcomes[3] = {};
    for (int dig = 0; dig < 200; ++dig) {
      const TilePos at{static_cast<uint16_t>(gen() % MAP_WIDTH),
                       static_cast<uint16_t>(6 + gen() % (MAP_HEIGHT - 6))};
      if (!is_soil(grid.cells[tile_index(at.x, at.y)])) continue;
      SCOPED_TRACE(testing::Message() << "dig at " << at.x << "," << at.y);
      ++outcomes[static_cast<int>(dig_and_repair(grid.cells, mask, fill, at, scratch))];
      if (testing::Test::HasFailure()) return;
    }
    EXPECT_GT(outcomes[static_cast<int>(FillRepair::Kept)], 30);
    EXPECT_GT(std::count_if(fill.values.begin(), fill.values.end(),
                            [](uint16_t v) { return v > 1 && v != U; }),
              1000);
  }
}

// The tiles of a rectangle row by row, as a window's seed list gives them.
std::vector<TilePos> window_seeds(SeedRect r) {
  std::vector<TilePos> seeds;
  for (uint32_t y = r.y0; y < r.y1; ++y) {
    for (uint32_t x = r.x0; x < r.x1; ++x)
      seeds.push_back(TilePos{static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
  }
  return seeds;
}

TEST(FillRepair, MatchesAFreshFillOfAWindowAfterBatchesOfChanges) {
  // Digs and fills in batches of one to four tiles, some near the seeds, repaired at once.
  const SeedRect rect{273, 26, 282, 35};
  const std::vector<TilePos> seeds = window_seeds(rect);
  for (uint32_t seed = 1; seed <= 2; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 gen(seed);
    NavGrid grid = random_ground(gen);
    GroundMask mask;
    mask.sync(grid.tiles());
    DistanceGrid fill;
    FillQueue queue;
    fill_distance_grid(fill, mask, seeds, queue);
    FillRepairScratch scratch;
    int outcomes[3] = {};
    for (int batch = 0; batch < 150; ++batch) {
      SCOPED_TRACE(testing::Message() << "batch " << batch);
      const std::vector<uint16_t> counts_before = fill.values;
      std::vector<uint32_t> changed;
      const auto n = static_cast<uint32_t>(1 + gen() % 4);
      for (uint32_t k = 0; k < n; ++k) {
        // Half the changes land within a few tiles of the window, where the counts are low.
        const bool near = gen() % 2 == 0;
        const auto draw = [&](uint32_t span) { return static_cast<uint32_t>(gen() % span); };
        const uint32_t x = near ? rect.x0 - 6 + draw(21) : draw(MAP_WIDTH);
        const uint32_t y = near ? rect.y0 - 6 + draw(21) : 6 + draw(MAP_HEIGHT - 6);
        const size_t i = tile_index(x, y);
        const M now = grid.cells[i];
        mask.set_tile(grid.cells, i, is_soil(now) ? M::Tunnel : M::Clay);
        changed.push_back(static_cast<uint32_t>(i));
      }
      DistanceGrid fresh;
      fill_distance_grid(fresh, grid.tiles(), seeds);
      const FillRepair result = repair_fill(fill, mask, rect, changed, scratch);
      ++outcomes[static_cast<int>(result)];
      if (result == FillRepair::Undecided) {
        EXPECT_TRUE(fill.values == counts_before);
        fill = fresh;
      } else {
        EXPECT_TRUE(fill.values == fresh.values);
      }
      if (testing::Test::HasFailure()) return;
    }
    EXPECT_GT(outcomes[static_cast<int>(FillRepair::Kept)] +
                  outcomes[static_cast<int>(FillRepair::LostReach)],
              100);
    EXPECT_GT(std::count_if(fill.values.begin(), fill.values.end(),
                            [](uint16_t v) { return v > 1 && v != U; }),
              1000);
  }
}

TEST(KeptFill, EqualsAFreshFillThroughEveryKindOfRefresh) {
  std::mt19937 gen(7);
  NavGrid grid = random_ground(gen);
  GroundMask mask;
  mask.sync(grid.tiles());
  const SeedRect home{273, 26, 282, 35}, elsewhere{100, 40, 109, 49};
  auto dig = [&](uint32_t x, uint32_t y) {
    mask.set_tile(grid.cells, tile_index(x, y), M::Tunnel);
  };
  const struct {
    const char* what;
    SeedRect rect;
    void (*change)(decltype(dig)&);
  } cases[] = {
      {"first refresh", home, [](auto&) {}},
      {"nothing changed", home, [](auto&) {}},
      {"one dig beside the window", home, [](auto& d) { d(272, 30); }},
      {"digs near and far", home,
       [](auto& d) {
         d(283, 31);
         d(20, 200);
         d(284, 31);
       }},
      {"another window", elsewhere, [](auto& d) { d(110, 44); }},
      {"back to the first", home, [](auto&) {}},
      {"more changes than are repaired", home,
       [](auto& d) {
         for (uint32_t x = 10; x < 90; ++x) d(x, 100);
       }},
  };
  KeptFill kept;
  FillRepairScratch scratch;
  FillQueue queue;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(dig);
    const std::vector<TilePos> seeds = window_seeds(c.rect);
    refresh_kept_fill(kept, mask, seeds, c.rect, scratch, queue);
    DistanceGrid fresh;
    fill_distance_grid(fresh, grid.tiles(), seeds);
    EXPECT_TRUE(kept.grid.values == fresh.values);
  }
  // A mask that never saw the kept generation: its tiles are filled afresh.
  NavGrid other = random_ground(gen);
  GroundMask other_mask;
  other_mask.sync(other.tiles());
  const std::vector<TilePos> seeds = window_seeds(home);
  refresh_kept_fill(kept, other_mask, seeds, home, scratch, queue);
  DistanceGrid fresh;
  fill_distance_grid(fresh, other.tiles(), seeds);
  EXPECT_TRUE(kept.grid.values == fresh.values);
}

// Open ground above row 6, clay below: rows 4 and 5 of the exposed rows are standable.
NavGrid surface_over_clay() {
  NavGrid grid(M::Clay);
  grid.rows(0, 6, M::Air);
  return grid;
}

// A tunnel from the surface down the shaft at column 50 and along row 40 to column 98.
NavGrid tunnel_to_column_98() {
  NavGrid grid = surface_over_clay();
  for (uint32_t y = 6; y <= 40; ++y) grid.set(50, y, M::Tunnel);
  for (uint32_t x = 50; x < 99; ++x) grid.set(x, 40, M::Tunnel);
  return grid;
}

// The tunnel, and beyond column 99 a sealed cave of 25,000 galleries joined by a shaft.
NavGrid tunnel_short_of_a_cave() {
  NavGrid grid = tunnel_to_column_98();
  for (uint32_t y = 30; y < 130; y += 2) {
    for (uint32_t x = 100; x < 600; ++x) grid.set(x, y, M::Chamber);
  }
  for (uint32_t y = 30; y < 130; ++y) grid.set(100, y, M::Chamber);
  return grid;
}

// A lump of clay floating in the air, the only thing the tiles around it cling to.
NavGrid floating_lump() { return surface_over_clay().set(5, 2, M::Clay); }

TEST(FillRepair, Outcomes) {
  const struct {
    const char* what;
    NavGrid (*ground)();
    TilePos dig;
    FillRepair result;
  } cases[] = {
      {"a dig in a tunnel wall moves a few counts",
       tunnel_to_column_98,
       {70, 41},
       FillRepair::Kept},
      {"the last tile the tiles around it cling to", floating_lump, {5, 2}, FillRepair::LostReach},
      {"a cave opened to the surface", tunnel_short_of_a_cave, {99, 40}, FillRepair::Undecided},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NavGrid grid = c.ground();
    GroundMask mask;
    mask.sync(grid.tiles());
    DistanceGrid fill;
    FillQueue queue;
    fill_distance_grid_filtered(fill, mask, 0, EXPOSED_ROWS, queue);
    FillRepairScratch scratch;
    EXPECT_EQ(dig_and_repair(grid.cells, mask, fill, c.dig, scratch), c.result);
  }
}

TEST(DownhillStep, Cases) {
  NavGrid grid(M::Air);
  grid.rows(10, MAP_HEIGHT, M::Grass);
  DistanceGrid g;
  const TilePos seeds[] = {{4, 9}, {6, 9}};
  fill_distance_grid(g, grid.tiles(), seeds);
  const struct {
    const char* what;
    uint32_t x, y;
    std::optional<TilePos> step;
  } cases[] = {
      {"a seed has nowhere lower", 4, 9, std::nullopt},
      {"a tie goes to the earlier neighbour (left before right)", 5, 9, TilePos{4, 9}},
      {"down before the rest", 6, 8, TilePos{6, 9}},
      {"further out", 10, 9, TilePos{9, 9}},
      {"unreached tile", 5, 7, std::nullopt},
      {"outside the grid", MAP_WIDTH, 9, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DistanceGrid::downhill_step(g, grid.tiles(), c.x, c.y), c.step);
  }
  EXPECT_EQ(DistanceGrid::downhill_step(DistanceGrid{}, grid.tiles(), 5, 9), std::nullopt);
}

TEST(DigDemand, Cases) {
  // Ground from row 10; `open` tunnel tiles dug at row 30 from column 0.
  const struct {
    const char* what;
    uint32_t open;
    uint16_t w, h;
    size_t ants;
    uint64_t tick;
    float demand;
  } cases[] = {
      {"no ants want nothing", 0, 554, 312, 0, 0, 0.0f},
      {"one ant, no room, day 0", 0, 554, 312, 1, 0, 1.0f},
      {"half the room", 2, 554, 312, 1, 0, 0.75f},
      {"shortfall above 0.75", 1, 554, 312, 2, 0, 0.875f},
      {"room for four per ant but not sixteen", 4, 554, 312, 1, 0, 0.75f},
      {"sixteen per ant", 16, 554, 312, 1, 0, 0.0f},
      {"one day adds twelve", 27, 554, 312, 1, 14'400, 0.75f},
      {"one day adds twelve, met", 28, 554, 312, 1, 14'400, 0.0f},
      {"the allowance stops at 400", 416, 554, 312, 1, UINT64_MAX, 0.0f},
      {"tiles past the live width do not count", 16, 10, 312, 1, 0, 0.75f},
      {"a map too shallow has no underground", 16, 554, 24, 1, 0, 1.0f},
      {"a map of width 0 has no underground", 16, 0, 312, 1, 0, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NavGrid grid(M::Air);
    grid.rows(10, MAP_HEIGHT, M::Subsoil);
    for (uint32_t i = 0; i < c.open; ++i) grid.set(i, 30, M::Tunnel);
    EXPECT_EQ(dig_demand(grid.tiles(), c.w, c.h, c.ants, c.tick), c.demand);
  }
}

TEST(DistanceGrid, NewIsAllUnreached) {
  const auto d = DistanceGrid::new_unreached();
  ASSERT_EQ(d.values.size(), GRID_CELLS);
  EXPECT_TRUE(
      std::all_of(d.values.begin(), d.values.end(), [](uint16_t v) { return v == 0xFFFF; }));
}

}  // namespace
}  // namespace velmora::sim
