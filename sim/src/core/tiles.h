#pragma once
// The habitat grid: its fixed shape, the material sets, and the predicates that decide where an
// ant can stand and where it can step. Every per-tile array of the simulation has the grid's
// shape and indexing. Coordinates outside the grid, or past the end of a short tile list, make
// every predicate answer false, empty or none rather than fail.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/enums.h"
#include "numeric.h"

namespace velmora::sim {

inline constexpr uint32_t MAP_WIDTH = 554;
inline constexpr uint32_t MAP_HEIGHT = 312;
inline constexpr size_t GRID_CELLS = size_t{MAP_WIDTH} * MAP_HEIGHT;  // 172,848

// Row bands: 0..23 the surface band, 24 and below underground, 0..7 the exposed surface.
inline constexpr uint32_t SURFACE_ROWS = 24;
inline constexpr uint32_t UNDERGROUND_FIRST_ROW = 24;
inline constexpr uint32_t EXPOSED_ROWS = 8;

constexpr size_t tile_index(uint32_t x, uint32_t y) { return size_t{y} * MAP_WIDTH + x; }
constexpr bool in_grid(int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < int64_t{MAP_WIDTH} && y < int64_t{MAP_HEIGHT};
}

// The live map is the top-left rectangle of the grid; the rest is stone.
enum class MapSize : uint8_t { Small = 0, Medium = 1, Standard = 2 };
template <>
inline constexpr uint8_t enum_count<MapSize> = 3;

struct MapDims {
  uint16_t width;
  uint16_t height;
};
constexpr MapDims map_dims(MapSize s) {
  switch (s) {
    case MapSize::Small:
      return {277, 156};
    case MapSize::Medium:
      return {400, 225};
    case MapSize::Standard:
      break;
  }
  return {554, 312};
}
// "Small", "Medium" or "Standard"; empty for a byte outside the enumeration.
constexpr std::string_view map_size_name(MapSize s) {
  switch (s) {
    case MapSize::Small:
      return "Small";
    case MapSize::Medium:
      return "Medium";
    case MapSize::Standard:
      return "Standard";
  }
  return {};
}

// Material sets as bit masks over the material values.
inline constexpr uint16_t OPEN_MASK = 0x181;   // Air, Tunnel, Chamber
inline constexpr uint16_t SOLID_MASK = 0x27E;  // Grass..Stone, Water
constexpr uint16_t material_bit(TileMaterial m) {
  const uint8_t v = static_cast<uint8_t>(m);
  return v < 16 ? static_cast<uint16_t>(1u << v) : uint16_t{0};
}
constexpr bool is_open(TileMaterial m) { return (material_bit(m) & OPEN_MASK) != 0; }
// Water is solid (ants stand and cling on it) but not soil (it cannot be dug).
constexpr bool is_solid(TileMaterial m) { return (material_bit(m) & SOLID_MASK) != 0; }
constexpr bool is_soil(TileMaterial m) {
  return m >= TileMaterial::Grass && m <= TileMaterial::Stone;
}
constexpr bool is_tunnel_or_chamber(TileMaterial m) {
  return m == TileMaterial::Tunnel || m == TileMaterial::Chamber;
}

// A tile coordinate as the stores and lists keep it. Ordered by x, then y.
struct TilePos {
  uint16_t x = 0;
  uint16_t y = 0;
  friend constexpr auto operator<=>(const TilePos&, const TilePos&) = default;
};

// A position in eighths of a tile.
struct Vec2f {
  float x = 0.0f;
  float y = 0.0f;
  friend constexpr bool operator==(const Vec2f&, const Vec2f&) = default;
};

// The tile an entity at a position stands on: each coordinate times 0.125, truncated toward zero
// with saturation (NaN and negatives give 0). The result may lie outside the grid.
inline TilePos tile_of(Vec2f p) {
  return {sat_cast<uint16_t>(p.x * 0.125f), sat_cast<uint16_t>(p.y * 0.125f)};
}
// The centre of a tile in eighths of a tile.
inline Vec2f tile_centre(uint32_t x, uint32_t y) {
  return {(static_cast<float>(x) + 0.5f) * 8.0f, (static_cast<float>(y) + 0.5f) * 8.0f};
}

// A list with room for N tiles that never allocates.
template <size_t N>
class TileList {
 public:
  constexpr void push_back(TilePos t) {
    if (size_ < N) items_[size_++] = t;
  }
  constexpr size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const TilePos& operator[](size_t i) const { return items_[i]; }
  constexpr const TilePos* begin() const { return items_.data(); }
  constexpr const TilePos* end() const { return items_.data() + size_; }

 private:
  std::array<TilePos, N> items_{};
  size_t size_ = 0;
};
using NeighbourList = TileList<8>;
using WindowList = TileList<81>;

using Tiles = std::span<const TileMaterial>;

// The material at (x, y), or none outside the grid or past the end of the list.
inline std::optional<TileMaterial> tile_at(Tiles tiles, int64_t x, int64_t y) {
  if (!in_grid(x, y)) return std::nullopt;
  const size_t i = tile_index(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  if (i >= tiles.size()) return std::nullopt;
  return tiles[i];
}

// Whether (x, y) holds a solid material; outside the grid or the list nothing is solid.
inline bool solid_at(Tiles tiles, int64_t x, int64_t y) {
  const auto m = tile_at(tiles, x, y);
  return m && is_solid(*m);
}

// Whether a diagonal step may squeeze past the corner between its two side tiles (the tiles
// beside both ends of the step). In tunnels one wall is enough to hold on to; in the open both
// sides must be solid, so ants do not cut across air. `dug` is whether either end of the step is
// a tunnel or chamber.
constexpr bool diagonal_step_allowed(bool dug, bool side_x_solid, bool side_y_solid) {
  return dug ? (side_x_solid || side_y_solid) : (side_x_solid && side_y_solid);
}

// Open, with a solid tile below, above, left or right (the grid's edge is never solid).
bool is_clinging_standable(Tiles tiles, uint32_t x, uint32_t y);
// Open, and clinging-standable or one step from a clinging-standable tile.
bool is_standable(Tiles tiles, uint32_t x, uint32_t y);
// The tiles an ant at (x, y) can step to, in the order down, up, left, right, then down-right,
// down-left, up-right, up-left. Callers rely on this order for their tie-breaks. The origin
// need not be open.
NeighbourList walkable_neighbours(Tiles tiles, uint32_t x, uint32_t y);
// The lowest open row of the top run of column x within the surface band (row 0 is never
// examined), or none when rows 1..23 are all open.
std::optional<uint16_t> surface_row(Tiles tiles, uint32_t x);
// The 9 x 9 window centred on (x, y), clipped to the live map w x h, row by row.
WindowList tiles_in_window(uint32_t x, uint32_t y, uint16_t w, uint16_t h);

// Walks the open tiles of rows y0..y1-1 (rows past the grid skipped), row by row, and yields
// each tile's centre in eighths of a tile four times in a row; the excluded tile is passed over.
class OpenTilesInRect {
 public:
  OpenTilesInRect(uint32_t y0, uint32_t y1, std::optional<TilePos> excluded);
  // The next position, or none when the rows are exhausted.
  std::optional<Vec2f> open_tiles_in_rect_next(Tiles tiles);

 private:
  uint32_t y_;
  uint32_t y_end_;
  uint32_t x_ = 0;
  uint32_t repeats_left_ = 0;
  Vec2f current_{};
  std::optional<TilePos> excluded_;
};

}  // namespace velmora::sim
