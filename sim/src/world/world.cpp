/*
 * Checks the lengths of a World's lists, joins and parts site and colony, refreshes navigation and
 * answers temperature queries. Navigation starts from the tiles: the ground mask is synced first,
 * the home and surface grids are refreshed from it, and a full rebuild then recomputes the dig
 * demand. The surface grid and the dig guard share one fill through tick_scratch, matched by the
 * mask's generation. The temperature queries differ in how they obtain the heaters' warmth and end
 * in one common rule.
 */
#include "world/world.h"

#include <cstdlib>

#include "world/colony_navigation.h"

namespace velmora::sim {

std::string_view World::check_shape() const {
  if (!ants.has_equal_columns()) return "ant store";
  if (!brood.has_equal_columns()) return "brood store";
  if (!alates.has_equal_columns()) return "alate store";
  if (!site.food.has_equal_columns()) return "food store";
  if (!site.corpses.has_equal_columns()) return "corpse store";
  if (!site.predators.has_equal_columns()) return "predator store";
  const auto whole = [](const auto& list) { return list.size() == GRID_CELLS; };
  if (!whole(site.tiles)) return "tiles";
  if (!whole(site.moisture)) return "moisture";
  if (!whole(site.flood_flags)) return "flood flags";
  if (!whole(site.flood_counters)) return "flood counters";
  const FieldGrids& f = site.fields;
  if (!whole(f.temperature)) return "temperature";
  if (!whole(f.oxygen)) return "oxygen";
  if (!whole(f.carbon_dioxide)) return "carbon dioxide";
  if (!whole(f.soil_stress)) return "soil stress";
  if (!whole(f.organic_load)) return "organic load";
  if (!whole(f.microbial_pressure)) return "microbial pressure";
  if (!whole(trail.values) || !whole(trail.scratch)) return "trail";
  if (!whole(alarm.values) || !whole(alarm.scratch)) return "alarm";
  if (!whole(nest.values) || !whole(nest.scratch)) return "nest pheromone";
  // A colony without a foreign trail passes; one that is present must have the grid's length.
  if (foreign_trail && !whole(*foreign_trail)) return "foreign trail";
  if (!whole(dig_marks)) return "dig marks";
  if (!whole(home_grid.values)) return "home grid";
  if (!whole(surface_grid.values)) return "surface grid";
  return {};
}

World World::assemble(SharedSite site, Colony colony) {
  World w;
  // Only the Colony base is assigned here, so nav_queue and tick_scratch start out fresh; a caller
  // that wants to keep grown buffers or kept fills must move them over itself.
  static_cast<Colony&>(w) = std::move(colony);
  w.site = std::move(site);
  return w;
}

std::pair<SharedSite, Colony> World::split(World world) {
  return {std::move(world.site), std::move(static_cast<Colony&>(world))};
}

void World::refresh_ground_mask() { tick_scratch.ground.sync(site.tiles); }

void World::refresh_navigation_grids() {
  // Must come before the generation is read, or the guard's fill would be matched against outdated
  // ground.
  refresh_ground_mask();
  TickScratch& s = tick_scratch;
  const uint64_t generation = s.ground.generation();
  // Over the whole width the surface grid is the dig guard's fill of the exposed rows: while the
  // guard's fill is of the ground as it stands it is copied instead of filled again, and a fresh
  // fill becomes the guard's.
  refresh_home_grid(*this, s.ground, s.home_fill, s.fill_repair, nav_queue);
  const bool full_width = map_width >= MAP_WIDTH;
  // An empty optional equals no generation, so a guard without a fill falls through to a fresh
  // one.
  if (full_width && s.guard_before_generation == generation &&
      s.guard_before.values.size() == GRID_CELLS) {
    surface_grid.values = s.guard_before.values;
    return;
  }
  refresh_surface_grid(*this, s.ground, nav_queue);
  if (full_width && generation != 0) {
    s.guard_before.values = surface_grid.values;
    s.guard_before_generation = generation;
  }
}

void World::rebuild_navigation() {
  refresh_navigation_grids();
  dig_demand = sim::dig_demand(site.tiles, map_width, map_height, ants.size(), site.clock.tick);
}

namespace {

// The temperature rule with the heaters' share already summed.
float temperature_with_warmth(const SharedSite& site, uint16_t row, float warmth,
                              bool landscape_and_weather = true) {
  const TemperatureInputs in = site.temperature_inputs();
  const float fade = depth_fade(row);
  // A real air temperature is pulled towards 15 degrees as the fade shrinks: air at 25 with a fade
  // of 0.5 gives 0.5 * 10 + 15 = 20.
  float t = in.real_air_temp ? fade * (*in.real_air_temp - 15.0f) + 15.0f
                             : site.clock.temperature_at_depth(row);
  // Applies under a real air temperature too, unlike the landscape and weather offsets below.
  if (row < SURFACE_ROWS && in.event_offset_c != 0.0f) t += in.event_offset_c;
  if (warmth != 0.0f) t += warmth;
  if (!in.real_air_temp && landscape_and_weather)
    t += fade * (in.landscape_offset_c + in.weather_offset_c);
  return t;
}

}  // namespace

float World::temperature_at(uint16_t x, uint16_t row, std::span<const TilePos> heaters) const {
  return temperature_with_warmth(site, row, heaters_warmth(heaters, x, row));
}

float World::temperature_at(uint16_t x, uint16_t row, const HeaterWarmth& heaters) const {
  return temperature_with_warmth(site, row, heaters.at(x, row));
}

float World::temperature_without_surroundings(uint16_t x, uint16_t row,
                                              const HeaterWarmth& heaters) const {
  // The false drops those two offsets alone; the event offset and the heaters still count.
  return temperature_with_warmth(site, row, heaters.at(x, row), false);
}

float World::surface_temperature() const {
  float warmth = 0.0f;
  // Heaters add up: two that reach the entrance's column at row 0 give 6 degrees.
  for (const PlacedUpgrade& u : placed_upgrades) {
    if (u.kind == PlacedUpgradeKind::Heater && heater_reaches(u.x, u.y, nest_entrance.x, 0))
      warmth += 3.0f;
  }
  return temperature_with_warmth(site, 0, warmth);
}

}  // namespace velmora::sim
