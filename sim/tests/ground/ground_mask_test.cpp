#include "ground/ground_mask.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace velmora::sim {
namespace {

using M = TileMaterial;

// Every material, the open ones more often, and a byte outside the enumeration.
constexpr M MATERIALS[] = {M::Air,  M::Air,   M::Air,   M::Tunnel, M::Chamber, M::Grass,
                           M::Clay, M::Stone, M::Water, M::Sand,   M::Topsoil, static_cast<M>(200)};

std::vector<M> random_tiles(uint32_t seed, size_t cells = GRID_CELLS) {
  std::mt19937 gen(seed);
  std::vector<M> tiles(cells);
  for (auto& c : tiles) c = MATERIALS[gen() % std::size(MATERIALS)];
  return tiles;
}

// The first tile where the mask's answers differ from the tile predicates, or none.
std::optional<TilePos> first_disagreement(const GroundMask& mask, Tiles tiles) {
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
      const NeighbourList a = mask.walkable_neighbours(x, y);
      const NeighbourList b = walkable_neighbours(tiles, x, y);
      NeighbourList c;
      bool indexed = true;
      mask.for_each_step(x, y, [&](TilePos n, size_t i) {
        c.push_back(n);
        indexed = indexed && i == tile_index(n.x, n.y);
      });
      const bool same = mask.is_clinging_standable(x, y) == is_clinging_standable(tiles, x, y) &&
                        mask.is_standable(x, y) == is_standable(tiles, x, y) &&
                        std::equal(a.begin(), a.end(), b.begin(), b.end()) &&
                        std::equal(c.begin(), c.end(), b.begin(), b.end()) && indexed;
      if (!same) return TilePos{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
    }
  }
  return std::nullopt;
}

TEST(GroundMask, AnswersAsTheTilePredicates) {
  const struct {
    const char* what;
    std::vector<M> tiles;
  } cases[] = {
      {"a random habitat", random_tiles(1)},
      {"another", random_tiles(2)},
      {"a list that stops mid-row", random_tiles(3, GRID_CELLS - MAP_WIDTH * 3 - 17)},
      {"an empty list", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GroundMask mask;
    mask.sync(c.tiles);
    EXPECT_EQ(first_disagreement(mask, c.tiles), std::nullopt);
  }
  // Outside the grid nothing stands and nothing is walkable.
  GroundMask mask;
  mask.sync(random_tiles(4));
  EXPECT_FALSE(mask.is_standable(MAP_WIDTH, 5));
  EXPECT_FALSE(mask.is_clinging_standable(5, MAP_HEIGHT));
  EXPECT_TRUE(mask.walkable_neighbours(MAP_WIDTH, MAP_HEIGHT).empty());
}

// Tiles written behind the mask's back, singly, in clusters and along the grid's edges, are
// found by the next sync and the tiles around them follow.
TEST(GroundMask, FollowsChangedTiles) {
  std::vector<M> tiles = random_tiles(5);
  GroundMask mask;
  mask.sync(tiles);
  EXPECT_FALSE(mask.sync(tiles));

  std::mt19937 gen(6);
  std::vector<TilePos> block, scattered;
  for (uint16_t y = 40; y < 48; ++y) {
    for (uint16_t x = 100; x < 108; ++x) block.push_back({x, y});
  }
  for (int i = 0; i < 500; ++i) {
    scattered.push_back(
        {static_cast<uint16_t>(gen() % MAP_WIDTH), static_cast<uint16_t>(gen() % MAP_HEIGHT)});
  }
  constexpr uint16_t R = MAP_WIDTH - 1, B = MAP_HEIGHT - 1;
  const struct {
    const char* what;
    std::vector<TilePos> painted;
  } rounds[] = {
      {"one tile", {{300, 150}}},
      {"the four corners", {{0, 0}, {R, 0}, {0, B}, {R, B}}},
      {"a block", block},
      {"scattered tiles", scattered},
  };
  for (const auto& r : rounds) {
    SCOPED_TRACE(r.what);
    for (const TilePos& t : r.painted) {
      tiles[tile_index(t.x, t.y)] = MATERIALS[gen() % std::size(MATERIALS)];
    }
    mask.sync(tiles);
    EXPECT_EQ(first_disagreement(mask, tiles), std::nullopt);
  }
}

TEST(GroundMask, SetTileKeepsItCurrent) {
  std::vector<M> tiles(GRID_CELLS, M::Clay);
  for (uint32_t x = 0; x < MAP_WIDTH; ++x) tiles[tile_index(x, 30)] = M::Tunnel;
  GroundMask mask;
  mask.sync(tiles);
  // Opening a tile below the tunnel and closing it again, as a dig guard does.
  const size_t below = tile_index(200, 31);
  mask.set_tile(tiles, below, M::Tunnel);
  EXPECT_EQ(tiles[below], M::Tunnel);
  EXPECT_EQ(first_disagreement(mask, tiles), std::nullopt);
  EXPECT_FALSE(mask.sync(tiles));
  mask.set_tile(tiles, below, M::Clay);
  EXPECT_EQ(first_disagreement(mask, tiles), std::nullopt);
  EXPECT_FALSE(mask.sync(tiles));
}

// Work kept from the mask (the dig guard's fill) is reused only while the generation holds, so
// every change must move it and a sync that finds nothing new must not.
TEST(GroundMask, GenerationMovesWithEveryChange) {
  std::vector<M> tiles(GRID_CELLS, M::Clay);
  GroundMask mask;
  const size_t i = tile_index(200, 31);
  const std::vector<M> cut(tiles.begin(), tiles.begin() + GRID_CELLS / 2);
  const struct {
    const char* what;
    std::function<void()> act;
    bool moves;
  } steps[] = {
      {"the first sync", [&] { mask.sync(tiles); }, true},
      {"a sync of the same tiles", [&] { mask.sync(tiles); }, false},
      {"a tile written behind its back",
       [&] {
         tiles[i] = M::Tunnel;
         mask.sync(tiles);
       },
       true},
      {"set_tile", [&] { mask.set_tile(tiles, i, M::Clay); }, true},
      {"a sync after set_tile", [&] { mask.sync(tiles); }, false},
      {"a list of another length", [&] { mask.sync(cut); }, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    const uint64_t before = mask.generation();
    s.act();
    EXPECT_EQ(mask.generation() != before, s.moves);
  }
}

// The cells changed since a generation, or none when the mask cannot tell.
std::optional<std::vector<size_t>> changes_since(const GroundMask& mask, uint64_t generation) {
  std::vector<size_t> cells;
  if (!mask.for_each_change_since(generation, [&](size_t i) { cells.push_back(i); })) {
    return std::nullopt;
  }
  return cells;
}

// Work kept from an earlier generation asks which cells changed since; a wrong or short list
// would keep answers the ground no longer gives.
TEST(GroundMask, ListsTheChangesSinceAGeneration) {
  std::vector<M> tiles(GRID_CELLS, M::Clay);
  const size_t a = tile_index(200, 31), b = tile_index(10, 0), c = tile_index(553, 311);
  GroundMask mask;
  mask.sync(tiles);
  const uint64_t synced = mask.generation();
  mask.set_tile(tiles, a, M::Tunnel);
  const uint64_t dug = mask.generation();
  tiles[b] = M::Air;
  tiles[c] = M::Air;
  mask.sync(tiles);
  const uint64_t written = mask.generation();

  GroundMask apart;
  apart.sync(tiles);
  // A copy shares the history up to the copy and none after it.
  GroundMask copy = mask;
  std::vector<M> copy_tiles = tiles;
  copy.set_tile(copy_tiles, a, M::Chamber);
  mask.set_tile(tiles, b, M::Clay);

  using Cells = std::vector<size_t>;
  const struct {
    const char* what;
    const GroundMask& mask;
    uint64_t since;
    std::optional<Cells> cells;
  } cases[] = {
      {"since the first sync", mask, synced, Cells{a, b, c, b}},
      {"since set_tile", mask, dug, Cells{b, c, b}},
      {"since the sync of tiles written behind its back", mask, written, Cells{b}},
      {"since the current generation", mask, mask.generation(), Cells{}},
      {"since before any sync", mask, 0, std::nullopt},
      {"since a generation of a mask built apart", mask, apart.generation(), std::nullopt},
      {"the copy since a generation before the copy", copy, dug, Cells{b, c, a}},
      {"the copy since the original's change after the copy", copy, mask.generation(),
       std::nullopt},
      {"the original since the copy's change", mask, copy.generation(), std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(changes_since(k.mask, k.since), k.cells);
  }
}

// The mask remembers its last changes only, and never a part of one generation's.
TEST(GroundMask, ForgetsTheOldestChanges) {
  std::vector<M> tiles(GRID_CELLS, M::Clay);
  GroundMask mask;
  mask.sync(tiles);
  const uint64_t synced = mask.generation();
  // One sync that changes a thousand cells, then single changes.
  for (size_t i = 0; i < 1000; ++i) tiles[i] = M::Tunnel;
  mask.sync(tiles);
  const uint64_t wide = mask.generation();
  std::vector<uint64_t> after;
  for (size_t i = 0; i < 400; ++i) {
    mask.set_tile(tiles, 5000 + i, M::Tunnel);
    after.push_back(mask.generation());
  }
  EXPECT_EQ(changes_since(mask, synced), std::nullopt);
  const auto since_wide = changes_since(mask, wide);
  ASSERT_TRUE(since_wide.has_value());
  EXPECT_EQ(since_wide->size(), 400u);
  const auto recent = changes_since(mask, after[389]);
  ASSERT_TRUE(recent.has_value());
  std::vector<size_t> last_ten;
  for (size_t i = 390; i < 400; ++i) last_ten.push_back(5000 + i);
  EXPECT_EQ(*recent, last_ten);
}

TEST(GroundMask, ANewLengthRebuildsIt) {
  const std::vector<M> whole = random_tiles(7);
  const std::vector<M> cut(whole.begin(), whole.begin() + GRID_CELLS / 2);
  GroundMask mask;
  mask.sync(whole);
  EXPECT_TRUE(mask.sync(cut));
  EXPECT_EQ(first_disagreement(mask, cut), std::nullopt);
  EXPECT_TRUE(mask.sync(whole));
  EXPECT_EQ(first_disagreement(mask, whole), std::nullopt);
}

}  // namespace
}  // namespace velmora::sim
