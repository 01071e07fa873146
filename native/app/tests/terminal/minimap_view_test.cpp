/*
 * Renders hand-made frames to the text minimap and checks single characters in its grid of 12 rows
 * by 48 columns. Terrain is sampled at one tile per cell, whereas entities are scaled from their
 * own tile to a cell, so an entity shows even when its tile is not the sampled one. The cases
 * cover scaling, the glyph of each material, which entity wins a shared cell and positions beyond
 * the map.
 */
#include "minimap_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "view_test_support.h"

namespace velmora::app {
namespace {

using records::FrameSnapshot;
using sim::TileMaterial;
using testing_support::ant_at;
using testing_support::builtin;
using testing_support::FrameFixture;

// The rows begin after this line, so its exact length matters to map_rows, which cuts it off
// before splitting.
constexpr std::string_view KEY_LINE =
    "species=Black garden ant / . grass / # nest-open / o brood / * item / a ant\n";

// The map's rows, without the key line.
std::vector<std::string> map_rows(const FrameSnapshot& frame) {
  const records::TerminalReply reply = minimap_view(command::MinimapCommand{}, frame, builtin());
  EXPECT_TRUE(reply.body.starts_with(KEY_LINE)) << reply.body;
  std::vector<std::string> rows;
  std::string rest = reply.body.substr(KEY_LINE.size());
  // The last row has no newline after it: find then returns npos, substr takes the rest of the
  // text, and the loop ends after storing that row.
  for (size_t start = 0;;) {
    const size_t end = rest.find('\n', start);
    rows.push_back(rest.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return rows;
}

records::BroodRow brood_at(uint16_t x, uint16_t y) {
  records::BroodRow row;
  row.tile = {x, y};
  return row;
}

records::ItemRow item_at(uint16_t x, uint16_t y) {
  records::ItemRow row;
  row.tile = {x, y};
  return row;
}

TEST(MinimapView, TwelveRowsOfFortyEightCells) {
  // 554 by 312 does not divide evenly into 48 columns, so the size also tests that rounding
  // neither adds nor drops a cell.
  const FrameSnapshot frame = FrameFixture(554, 312, TileMaterial::Grass).build();
  const records::TerminalReply reply = minimap_view(command::MinimapCommand{}, frame, builtin());
  EXPECT_EQ(reply.canonical, "minimap");
  EXPECT_EQ(reply.severity, records::ReplySeverity::Informational);
  EXPECT_EQ(reply.title, testing_support::tr("terminal.minimap.title"));
  const std::vector<std::string> rows = map_rows(frame);
  ASSERT_EQ(rows.size(), 12u);
  for (const std::string& row : rows) EXPECT_EQ(row, std::string(48, '.'));
}

TEST(MinimapView, TerrainSamplesTheLowerTileOfEachCell) {
  // Only the sampled columns 0, 11, 23, ..., 542 of a 554-wide map and the sampled rows 0, 26,
  // ... of a 312-high one show; their neighbours never do.
  FrameFixture fixture(554, 312, TileMaterial::Air);
  // Column c samples tile c * 554 / 48 rounded down: 1 gives 11, 2 gives 23 and 47 gives 542. The
  // water tiles next to them would show as '=' if rounding went the other way.
  for (int x : {0, 11, 23, 542}) fixture.tile(static_cast<uint16_t>(x), 0, TileMaterial::Chamber);
  for (int x : {1, 12, 22, 553}) fixture.tile(static_cast<uint16_t>(x), 0, TileMaterial::Water);
  // Rows are 312 / 12 = 26 tiles apart, so the stone at 26 supplies the first cell of row 1 and
  // the water at 25 is passed over.
  fixture.tile(0, 26, TileMaterial::Stone).tile(0, 25, TileMaterial::Water);
  const std::vector<std::string> rows = map_rows(fixture.build());
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0], "###" + std::string(44, ' ') + "#");
  EXPECT_EQ(rows[1], ":" + std::string(47, ' '));
}

TEST(MinimapView, GlyphOfEachMaterial) {
  const struct {
    TileMaterial material;
    char glyph;
  } cases[] = {{TileMaterial::Air, ' '},     {TileMaterial::Grass, '.'},
               {TileMaterial::Topsoil, ':'}, {TileMaterial::Subsoil, ':'},
               {TileMaterial::Clay, ':'},    {TileMaterial::Sand, ':'},
               {TileMaterial::Stone, ':'},   {TileMaterial::Tunnel, '#'},
               {TileMaterial::Chamber, '#'}, {TileMaterial::Water, '='}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "material=" << static_cast<int>(c.material));
    // At 48 by 12 each cell is exactly one tile, and with a single material any row can stand for
    // the whole map.
    EXPECT_EQ(map_rows(FrameFixture(48, 12, c.material).build())[5], std::string(48, c.glyph));
  }
}

TEST(MinimapView, AntsOverItemsOverBrood) {
  // Cells here are two tiles by two, so tiles 0,0 and 1,1 share a cell, as do 10,0 and 11,1. The
  // frame keeps each kind in its own list, so the winner depends on the kind and not on the order
  // of these calls.
  const FrameSnapshot frame = FrameFixture(96, 24, TileMaterial::Air)
                                  .brood(brood_at(0, 0))
                                  .item(item_at(1, 1))
                                  .ant(ant_at(0, 1, 4.0f, 4.0f))  // tile 0,0
                                  .brood(brood_at(10, 0))
                                  .item(item_at(11, 1))
                                  .brood(brood_at(20, 0))
                                  .build();
  EXPECT_EQ(map_rows(frame)[0].substr(0, 12), "a    *    o ");
}

TEST(MinimapView, PositionsOffTheMapLandInTheEdgeCells) {
  // Positions are clamped, not dropped. The item's x of 65535 goes to column 47, and its y of 150
  // gives 150 * 12 / 312 = 5 as the row. Pixel 100 is tile 12, which maps to row 0 vertically and
  // to column 1 horizontally.
  const FrameSnapshot frame = FrameFixture(554, 312, TileMaterial::Air)
                                  .ant(ant_at(0, 1, -40.0f, 100.0f))
                                  .ant(ant_at(0, 2, 100.0f, -3.0f))
                                  .brood(brood_at(553, 311))  // the last column and row
                                  .item(item_at(65535, 150))  // past the map
                                  .ant(ant_at(0, 3, NAN, 4.0e9f))
                                  .build();
  const std::vector<std::string> rows = map_rows(frame);
  EXPECT_EQ(rows[0][0], 'a');  // x -40 px; y tile 12 is row 0
  EXPECT_EQ(rows[0][1], 'a');  // x tile 12 is column 1; y -3 px
  EXPECT_EQ(rows[11][47], 'o');
  EXPECT_EQ(rows[5][47], '*');
  EXPECT_EQ(rows[11][0], 'a');  // NaN x; y 65535 tiles
}

TEST(MinimapViewDeathTest, AFrameShortOfTilesStops) {
  FrameSnapshot frame = FrameFixture(48, 12).build();
  // One tile fewer than the 576 the map needs, the smallest shortfall that the coverage check has
  // to catch.
  frame.tiles = testing_support::shared(std::vector<TileMaterial>(48 * 12 - 1));
  EXPECT_DEATH(minimap_view(command::MinimapCommand{}, frame, builtin()),
               "frame tiles do not cover the map");
}

}  // namespace
}  // namespace velmora::app
