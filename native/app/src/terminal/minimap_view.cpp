#include "minimap_view.h"

#include <algorithm>
#include <array>
#include <string>

#include "fatal.h"
#include "message_keys.h"
#include "pixel_tile.h"

namespace velmora::app {

namespace {

namespace keys = localisation::keys;

// One glyph per material, in material order: open ground, the nest's open spaces and water
// stand out; every solid soil looks alike.
constexpr std::array<char, 10> MATERIAL_GLYPHS = {' ', '.', ':', ':', ':', ':', ':', '#', '#', '='};
static_assert(MATERIAL_GLYPHS.size() == sim::enum_count<sim::TileMaterial>);

class Grid {
 public:
  Grid(uint32_t width, uint32_t height) : width_(width), height_(height) {
    cells_.fill(std::string(MINIMAP_COLUMNS, ' '));
  }

  // The cell of a tile: the columns and rows scale down, and a tile past the map's last column
  // or row still lands in the last cell.
  void mark(uint16_t x, uint16_t y, char glyph) {
    const uint32_t column =
        std::min<uint32_t>(x * uint32_t{MINIMAP_COLUMNS} / width_, MINIMAP_COLUMNS - 1);
    const uint32_t row = std::min<uint32_t>(y * uint32_t{MINIMAP_ROWS} / height_, MINIMAP_ROWS - 1);
    cells_[row][column] = glyph;
  }

  void set(size_t row, size_t column, char glyph) { cells_[row][column] = glyph; }

  std::string text() const {
    std::string map;
    for (const std::string& line : cells_) {
      if (!map.empty()) map += '\n';
      map += line;
    }
    return map;
  }

 private:
  uint32_t width_;
  uint32_t height_;
  std::array<std::string, MINIMAP_ROWS> cells_;
};

}  // namespace

records::TerminalReply minimap_view(const command::MinimapCommand& minimap,
                                    const records::FrameSnapshot& frame,
                                    const localisation::Localiser& localiser) {
  const uint32_t width = std::max<uint32_t>(frame.width, 1);
  const uint32_t height = std::max<uint32_t>(frame.height, 1);
  const std::span<const sim::TileMaterial> tiles = records::rows(frame.tiles);
  // Every sampled index is below width x height; a frame short of that is broken, and reading
  // it would run past the list.
  if (tiles.size() < size_t{width} * height) fatal("frame tiles do not cover the map");

  Grid grid(width, height);
  for (uint32_t r = 0; r < MINIMAP_ROWS; ++r) {
    const uint32_t y = r * height / MINIMAP_ROWS;
    for (uint32_t c = 0; c < MINIMAP_COLUMNS; ++c) {
      const uint32_t x = c * width / MINIMAP_COLUMNS;
      const auto material = static_cast<size_t>(tiles[size_t{y} * width + x]);
      if (material >= MATERIAL_GLYPHS.size()) fatal("frame value outside its enumeration");
      grid.set(r, c, MATERIAL_GLYPHS[material]);
    }
  }
  // Later marks cover earlier ones: ants over items over brood.
  for (const records::BroodRow& brood : records::rows(frame.brood))
    grid.mark(brood.tile.x, brood.tile.y, 'o');
  for (const records::ItemRow& item : records::rows(frame.items))
    grid.mark(item.tile.x, item.tile.y, '*');
  for (const records::AntView& ant : records::rows(frame.ants))
    grid.mark(pixel_to_tile(ant.position_px.x, frame.tile_size_px),
              pixel_to_tile(ant.position_px.y, frame.tile_size_px), 'a');

  const std::string species = localisation::species_display_name(
      localiser, frame.species ? std::string_view(*frame.species) : std::string_view());
  return records::TerminalReply{
      std::string(localiser.translate(keys::TERMINAL_MINIMAP_TITLE.key)),
      localiser.translate_with(keys::TERMINAL_MINIMAP_BODY.key,
                               {{"species", species}, {"map", grid.text()}}),
      command::TerminalCommand{minimap}.fmt(),
      records::ReplySeverity::Informational,
  };
}

}  // namespace velmora::app
