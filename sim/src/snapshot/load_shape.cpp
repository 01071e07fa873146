#include "snapshot/load_shape.h"

#include <cmath>
#include <optional>
#include <span>

#include "snapshot/world_rules_check.h"

namespace velmora::sim {

namespace {

bool on_grid(TilePos t) { return t.x < MAP_WIDTH && t.y < MAP_HEIGHT; }
bool on_grid(const std::optional<TilePos>& t) { return !t || on_grid(*t); }
// A position in eighths of a tile stands on the tile tile_of gives, which must be on the grid.
// tile_of reads NaN and minus infinity as 0, so a position that is not finite is no position at
// all: an ant standing there would never move again and every distance summed over it would stay
// NaN.
bool on_grid(Vec2f p) { return std::isfinite(p.x) && std::isfinite(p.y) && on_grid(tile_of(p)); }

bool all_finite(std::span<const float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}
bool all_finite(std::span<const Vec2f> points) {
  for (const Vec2f& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return true;
}

template <class T>
bool all_on_grid(std::span<const T> items) {
  for (const T& t : items) {
    if (!on_grid(t)) return false;
  }
  return true;
}

bool whole(std::span<const float> grid) { return grid.size() == GRID_CELLS; }

}  // namespace

std::string_view colony_shape_error(const Colony& c) {
  const AntStore& a = c.ants;
  if (!a.has_equal_columns()) return "ant store";
  if (!c.brood.has_equal_columns()) return "brood store";
  if (!c.alates.has_equal_columns()) return "alate store";
  if (!whole(c.trail.values) || !whole(c.trail.scratch)) return "trail";
  if (!whole(c.alarm.values) || !whole(c.alarm.scratch)) return "alarm";
  if (!whole(c.nest.values) || !whole(c.nest.scratch)) return "nest pheromone";
  if (c.foreign_trail && !whole(*c.foreign_trail)) return "foreign trail";
  if (c.dig_marks.size() != GRID_CELLS) return "dig marks";
  if (c.current_positions.size() != 2 * a.size() || c.previous_positions.size() != 2 * a.size()) {
    return "position copies";
  }
  if (!all_on_grid<Vec2f>(a.position) || !all_on_grid<Vec2f>(a.previous_position)) {
    return "ant position";
  }
  // The copies are made from the positions, so only a session's own copies can fail here.
  if (!all_finite(c.current_positions) || !all_finite(c.previous_positions)) {
    return "position copies";
  }
  // The tick only ever adds finite distances between positions on the grid to these carries;
  // one that is not finite would swallow every later step and stop the totals for good.
  if (!all_finite(a.distance_remainder)) return "ant distance";
  if (!std::isfinite(c.worker_distance_remainder) || !std::isfinite(c.queen_distance_remainder)) {
    return "colony distance";
  }
  // Alates only climb from where they emerged towards the surface, so the tick never makes one
  // of their positions other than finite; a NaN one would never climb and has no tile.
  if (!all_finite(c.alates.position)) return "alate position";
  if (!all_on_grid<std::optional<TilePos>>(a.dig_target) ||
      !all_on_grid<std::optional<TilePos>>(a.food_memory) ||
      !all_on_grid<std::optional<TilePos>>(a.water_memory)) {
    return "ant tile";
  }
  for (uint8_t slot : a.recent_events_next) {
    if (slot >= 4) return "ant ring slot";
  }
  if (!all_on_grid<TilePos>(c.brood.tile)) return "brood tile";
  for (const SandCollapse& s : c.sand_collapse_queue) {
    if (!on_grid(TilePos{s.x, s.y})) return "sand collapse tile";
  }
  const TilePos colony_tiles[] = {c.nest_entrance, TilePos{c.queen_laying.x, c.queen_laying.y},
                                  c.first_worker_tile, c.first_trail_tile, c.first_midden_tile};
  if (!all_on_grid<TilePos>(colony_tiles) || !on_grid(c.midden_anchor) || !on_grid(c.last_dig)) {
    return "colony tile";
  }
  return colony_rules_error(c);
}

std::string_view site_shape_error(const SharedSite& site) {
  if (site.tiles.size() != GRID_CELLS) return "tiles";
  if (!whole(site.moisture)) return "moisture";
  const FieldGrids& f = site.fields;
  for (const auto* grid : {&f.temperature, &f.oxygen, &f.carbon_dioxide, &f.soil_stress,
                           &f.organic_load, &f.microbial_pressure}) {
    if (!whole(*grid)) return "field grid";
  }
  if (site.flood_flags.size() != GRID_CELLS) return "flood flags";
  if (site.flood_counters.size() != GRID_CELLS) return "flood counters";
  if (!site.food.has_equal_columns()) return "food store";
  if (!site.corpses.has_equal_columns()) return "corpse store";
  if (!site.predators.has_equal_columns()) return "predator store";
  if (!all_on_grid<TilePos>(site.food.tile)) return "food tile";
  if (!all_on_grid<TilePos>(site.corpses.tile)) return "corpse tile";
  if (!all_on_grid<TilePos>(site.predators.tile)) return "predator tile";
  return site_rules_error(site);
}

}  // namespace velmora::sim
