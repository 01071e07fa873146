/*
 * Builds a fresh site, gathers the inputs of its temperature rule and applies the weather to
 * surface moisture. An override takes precedence over the natural weather in current_weather,
 * which feeds both the temperature offsets and the moisture update. reset_fields reads the tiles,
 * moisture, landscape and clock, so create fills those in first.
 */
#include "site/site.h"

#include <utility>

#include "core/rng.h"
#include "numeric.h"

namespace velmora::sim {

namespace {

// Surface moisture is touched down to this row.
constexpr uint32_t MOISTURE_ROWS = 96;

}  // namespace

SharedSite SharedSite::create(uint64_t seed, Terrain terrain) {
  SharedSite site;
  site.seed = seed;
  site.landscape = landscape_from_seed(seed);
  // Both flood lists take their length from the terrain's tiles, so they are sized before the move
  // below takes the tiles away.
  site.flood_flags.assign(terrain.tiles.size(), 0);
  site.flood_counters.assign(terrain.tiles.size(), 0);
  site.tiles = std::move(terrain.tiles);
  site.moisture = std::move(terrain.moisture);
  // No override, event or real air yet: the natural weather of step 0 and the landscape set
  // the temperatures.
  site.reset_fields();
  return site;
}

uint64_t SharedSite::keyed_random(uint64_t a, uint64_t b) const {
  return sim::keyed_random(seed, tick, a, b);
}

Weather SharedSite::current_weather() const {
  if (weather_override) return *weather_override;
  return natural_weather(seed, landscape, clock);
}

TemperatureInputs SharedSite::temperature_inputs() const {
  TemperatureInputs in;
  in.landscape_offset_c = landscape_offset_c(landscape);
  in.weather_offset_c = weather_offset_c(current_weather());
  if (event_active != 0 && event_kind != ExtremeEvent::None) {
    in.event_offset_c = event_offset_c(event_kind);
  }
  in.real_air_temp = real_air_temp;
  return in;
}

void SharedSite::reset_fields() {
  fields.init_values(tiles, moisture, clock, temperature_inputs());
}

void SharedSite::update_surface_moisture() {
  if (clock.tick % STEPS_PER_WEATHER_PERIOD != 0) return;
  const Weather w = current_weather();
  if (w != Weather::Rain && w != Weather::Heatwave) return;
  const float scale = w == Weather::Rain ? 0.14f : -0.08f;
  for (uint32_t y = 0; y < MOISTURE_ROWS; ++y) {
    // The change shrinks linearly with depth: where y / MAP_HEIGHT is 0.1, rain adds 0.126 and a
    // heatwave removes 0.072.
    const float d = (static_cast<float>(y) / -static_cast<float>(MAP_HEIGHT) + 1.0f) * scale;
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
      const size_t i = tile_index(x, y);
      if (i >= moisture.size()) return;
      if (i < tiles.size() && tiles[i] == TileMaterial::Water) {
        // Water cells stay saturated, even in a heatwave.
        moisture[i] = 1.0f;
      } else {
        moisture[i] = fclamp(moisture[i] + d, 0.0f, 1.0f);
      }
    }
  }
}

}  // namespace velmora::sim
