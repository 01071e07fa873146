// The player painting a rectangle of tiles with one material.

#include <algorithm>

#include "world/world.h"

namespace velmora::sim {
namespace {

// The most tiles one brush may paint.
constexpr uint64_t BRUSH_MAX_TILES = 4'096;

struct Rect {
  uint16_t xmin, ymin, xmax, ymax;
  bool holds(TilePos t) const { return t.x >= xmin && t.x <= xmax && t.y >= ymin && t.y <= ymax; }
};

bool any_position_in(std::span<const Vec2f> positions, const Rect& r) {
  return std::any_of(positions.begin(), positions.end(),
                     [&r](Vec2f p) { return r.holds(tile_of(p)); });
}
bool any_tile_in(std::span<const TilePos> tiles, const Rect& r) {
  return std::any_of(tiles.begin(), tiles.end(), [&r](TilePos t) { return r.holds(t); });
}

// Entities in the order ants, alates, brood, food, corpses, predators.
bool entity_in(const World& w, const Rect& r) {
  return any_position_in(w.ants.position, r) || any_position_in(w.alates.position, r) ||
         any_tile_in(w.brood.tile, r) || any_tile_in(w.site.food.tile, r) ||
         any_tile_in(w.site.corpses.tile, r) ||
         filter_points_in_rect(w.site.predators.tile, 0, r.xmin, r.ymin, r.xmax, r.ymax)
             .has_value();
}

}  // namespace

Result<Unit, InterventionRefusal> World::apply_tile_brush(uint16_t x0, uint16_t y0, uint16_t x1,
                                                          uint16_t y1, TileMaterial material) {
  require_known(material);
  const Rect r{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  // A live map larger than the grid would be a broken save; the grid bounds every write.
  if (r.xmax >= map_width || r.ymax >= map_height || !in_grid(r.xmax, r.ymax)) {
    return Fail{InterventionRefusal::BrushOutsideWorld};
  }
  const uint64_t area = (uint64_t{r.xmax} - r.xmin + 1) * (uint64_t{r.ymax} - r.ymin + 1);
  if (area > BRUSH_MAX_TILES) return Fail{InterventionRefusal::BrushTooLarge};
  const bool upgrade_in =
      std::any_of(placed_upgrades.begin(), placed_upgrades.end(), [&r](const PlacedUpgrade& u) {
        return r.holds({u.x, u.y});
      });
  if (upgrade_in) return Fail{InterventionRefusal::BrushOverUpgrade};
  if (!is_open(material) && entity_in(*this, r)) return Fail{InterventionRefusal::BrushOverEntity};

  for (uint32_t y = r.ymin; y <= r.ymax; ++y) {
    for (uint32_t x = r.xmin; x <= r.xmax; ++x) {
      const size_t i = tile_index(x, y);
      site.tiles[i] = material;
      dig_marks[i] = 0;
      // Water keeps a tunnel's flood state: painting it in floods nothing by itself.
      if (material != TileMaterial::Water) {
        site.flood_flags[i] = 0;
        site.flood_counters[i] = 0;
      }
      // Untrimmed: the frame must see every painted tile; the tick's next append trims.
      changed_tiles.push_back(TilePos{static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
    }
  }
  uint32_t marks = 0;
  for (uint8_t m : dig_marks) marks += m != 0 ? 1 : 0;
  dig_mark_count = marks;
  std::erase_if(sand_collapse_queue, [&r](const SandCollapse& s) {
    return r.holds(TilePos{s.x, s.y});
  });
  rebuild_navigation();
  return Unit{};
}

}  // namespace velmora::sim
