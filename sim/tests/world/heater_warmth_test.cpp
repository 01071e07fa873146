#include "world/heater_warmth.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::sim {
namespace {

std::vector<PlacedUpgrade> heaters_at(std::initializer_list<TilePos> tiles) {
  std::vector<PlacedUpgrade> out;
  for (const TilePos t : tiles) out.push_back(PlacedUpgrade{t.x, t.y, PlacedUpgradeKind::Heater});
  return out;
}

std::vector<TilePos> tiles_of(const std::vector<PlacedUpgrade>& upgrades) {
  std::vector<TilePos> out;
  for (const PlacedUpgrade& u : upgrades) {
    if (u.kind == PlacedUpgradeKind::Heater) out.push_back(TilePos{u.x, u.y});
  }
  return out;
}

// Every tile of the grid, and a few past its edges, against the plain sum over the heaters.
void expect_plain_warmth(const HeaterWarmth& warmth, const std::vector<PlacedUpgrade>& upgrades) {
  const std::vector<TilePos> tiles = tiles_of(upgrades);
  for (uint16_t y = 0; y < MAP_HEIGHT + 8; ++y) {
    for (uint16_t x = 0; x < MAP_WIDTH + 8; ++x) {
      const float plain = heaters_warmth(tiles, x, y);
      if (warmth.at(x, y) != plain) {
        ADD_FAILURE() << "(" << x << ", " << y << "): " << warmth.at(x, y) << " against " << plain;
        return;
      }
    }
  }
}

// The table gives each tile what the plain sum gives, for heaters alone, stacked, at the grid's
// corners, past its edges within and beyond reach, and among other upgrades.
TEST(HeaterWarmth, EveryTileWarmsAsThePlainSum) {
  constexpr uint16_t W = MAP_WIDTH, H = MAP_HEIGHT;
  std::vector<PlacedUpgrade> mixed = heaters_at({{40, 40}, {44, 43}});
  mixed.insert(mixed.begin() + 1, PlacedUpgrade{41, 40, PlacedUpgradeKind::Humidifier});
  mixed.push_back(PlacedUpgrade{45, 40, PlacedUpgradeKind::Feeder});
  const struct {
    const char* what;
    std::vector<PlacedUpgrade> upgrades;
  } cases[] = {
      {"none", {}},
      {"one", heaters_at({{100, 50}})},
      {"three on one tile", heaters_at({{100, 50}, {100, 50}, {100, 50}})},
      {"overlapping squares", heaters_at({{100, 50}, {104, 55}, {96, 46}})},
      {"the grid's corners", heaters_at({{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}})},
      {"past the edges, within reach", heaters_at({{W + 4, 10}, {10, H + 4}, {W + 4, H + 4}})},
      {"past the edges, out of reach", heaters_at({{W + 5, 10}, {10, H + 5}, {65535, 65535}})},
      {"among other upgrades", mixed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeaterWarmth warmth;
    warmth.sync(1, c.upgrades);
    EXPECT_EQ(warmth.empty(), tiles_of(c.upgrades).empty());
    expect_plain_warmth(warmth, c.upgrades);
  }
}

// Past 2^24 / 3 heaters on one tile the float sum no longer grows by 3 each time; the table
// gives the repeated sum itself.
TEST(HeaterWarmth, ManyHeatersOnOneTileSumAsFloats) {
  const size_t n = (size_t{1} << 24) / 3 + 5;
  const std::vector<PlacedUpgrade> upgrades(n, PlacedUpgrade{200, 100, PlacedUpgradeKind::Heater});
  HeaterWarmth warmth;
  warmth.sync(1, upgrades);
  float sum = 0.0f;
  for (size_t i = 0; i < n; ++i) sum += 3.0f;
  ASSERT_NE(sum, static_cast<float>(n) * 3.0f);
  EXPECT_EQ(warmth.at(200, 100), sum);
  EXPECT_EQ(warmth.at(205, 95), sum);
  EXPECT_EQ(warmth.at(206, 100), 0.0f);
}

// A sync after the heaters change, or with another colony's heaters, gives the new warmth.
TEST(HeaterWarmth, FollowsTheHeatersItIsSyncedWith) {
  HeaterWarmth warmth;
  std::vector<PlacedUpgrade> upgrades = heaters_at({{100, 50}});
  warmth.sync(1, upgrades);
  EXPECT_EQ(warmth.at(100, 50), 3.0f);
  upgrades.push_back(PlacedUpgrade{100, 51, PlacedUpgradeKind::Heater});
  warmth.sync(1, upgrades);
  EXPECT_EQ(warmth.at(100, 50), 6.0f);
  upgrades[0].x = 300;
  warmth.sync(1, upgrades);
  expect_plain_warmth(warmth, upgrades);
  warmth.sync(1, {});
  EXPECT_TRUE(warmth.empty());
  EXPECT_EQ(warmth.at(100, 51), 0.0f);
}

// Colonies take turns with one scratch, more of them than it keeps tables for: each sync reads
// the synced colony's heaters, whether its table was kept, dropped or its list changed meanwhile.
TEST(HeaterWarmth, EachColonyWarmsByItsOwnHeatersInTurn) {
  std::vector<std::vector<PlacedUpgrade>> colonies;
  for (uint16_t c = 0; c < 10; ++c) {
    colonies.push_back(heaters_at({{static_cast<uint16_t>(20 + 50 * c), 40}, {100, 60}}));
  }
  colonies[3].clear();                                               // one without upgrades
  colonies[4] = {PlacedUpgrade{30, 30, PlacedUpgradeKind::Feeder}};  // one without heaters
  HeaterWarmth warmth;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    for (uint32_t c = 0; c < colonies.size(); ++c) {
      // Colonies 0 and 1 take their turns between every other colony's; in the last round the
      // caller knows each list unchanged since its colony's last sync, which a dropped table
      // still syncs in full.
      for (const uint32_t id : {c, c % 2}) {
        SCOPED_TRACE(testing::Message() << "colony " << id);
        if (round == 2) {
          warmth.sync_unchanged(id + 1, colonies[id]);
        } else {
          warmth.sync(id + 1, colonies[id]);
        }
        EXPECT_EQ(warmth.empty(), tiles_of(colonies[id]).empty());
        EXPECT_EQ(std::vector<TilePos>(warmth.tiles().begin(), warmth.tiles().end()),
                  tiles_of(colonies[id]));
        expect_plain_warmth(warmth, colonies[id]);
      }
    }
    if (round == 0) {
      colonies[1].push_back(PlacedUpgrade{300, 200, PlacedUpgradeKind::Heater});
      colonies[4].push_back(PlacedUpgrade{30, 31, PlacedUpgradeKind::Heater});
    }
  }
  // A copy reads its own tables; a move takes them, and what it moved from reads no heaters.
  warmth.sync(1, colonies[0]);
  const HeaterWarmth copy = warmth;
  warmth.sync(2, colonies[1]);
  expect_plain_warmth(copy, colonies[0]);
  HeaterWarmth moved = std::move(warmth);
  expect_plain_warmth(moved, colonies[1]);
  EXPECT_TRUE(warmth.empty());  // NOLINT(bugprone-use-after-move): read on purpose
  EXPECT_EQ(warmth.at(100, 60), 0.0f);
  warmth.sync(1, colonies[0]);
  expect_plain_warmth(warmth, colonies[0]);
}

}  // namespace
}  // namespace velmora::sim
