/*
 * Computes the starting values of a site's environmental grids and rewrites the temperature grid
 * when asked. A row's temperature passes through two stages: row_temperature_c combines the depth
 * model or a real air reading with the offsets in degrees C, and normalised_temperature turns the
 * result into the stored form. init_values sizes the grids before it calls write_temperature,
 * which writes no further than the grid's present length. Both init_values and install also reset
 * gas_rest, because what it knew described the gas grids they replace.
 */
#include "site/fields.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "numeric.h"

namespace velmora::sim {

namespace {

// Both tables are indexed by the enum's byte value, so reordering the enum would shift the offsets
// without a compile error.
constexpr float LANDSCAPE_OFFSET_C[] = {0.0f, -1.5f, 2.5f, -1.0f};
constexpr float WEATHER_OFFSET_C[] = {0.0f, 0.0f, -1.0f, 0.0f, 5.0f, -5.0f};

template <size_t N>
float lookup(const float (&table)[N], uint8_t i, float fallback) {
  return i < N ? table[i] : fallback;
}

// Nothing settled, with both lists at their full size, so that no relaxation allocates.
void size_gas_rest(GasRest& rest) {
  rest.settled.assign(MAP_HEIGHT, 0);
  rest.tiles.resize(GRID_CELLS);
}

}  // namespace

float landscape_offset_c(Landscape l) {
  return lookup(LANDSCAPE_OFFSET_C, static_cast<uint8_t>(l), 0.0f);
}

float weather_offset_c(Weather w) {
  return lookup(WEATHER_OFFSET_C, static_cast<uint8_t>(w), 0.0f);
}

float event_offset_c(ExtremeEvent event_kind) {
  if (event_kind == ExtremeEvent::Heat) return 8.0f;
  if (event_kind == ExtremeEvent::Cold) return -8.0f;
  return 0.0f;
}

float row_temperature_c(const SimClock& clock, const TemperatureInputs& in, uint16_t row) {
  const float fade = depth_fade(row);
  const float event = row < SURFACE_ROWS ? in.event_offset_c : 0.0f;
  // Real air fades towards a constant 15 degrees: air at 25 with a fade of 0.5 gives 0.5 * 10 + 15
  // = 20. An event still adds its offset in the surface band.
  if (in.real_air_temp) return fade * (*in.real_air_temp - 15.0f) + 15.0f + event;
  return (event + clock.temperature_at_depth(row)) +
         fade * (in.landscape_offset_c + in.weather_offset_c);
}

float normalised_temperature(float celsius) {
  // 14 degrees is stored as 0 and 26 as 0.5; from 38 upwards the value stays at 1, and from -10
  // downwards at -1.
  return fclamp((celsius - 14.0f) / 24.0f, -1.0f, 1.0f);
}

FieldGrids FieldGrids::create(Tiles tiles, std::span<const float> moisture, const SimClock& clock) {
  FieldGrids g;
  g.init_values(tiles, moisture, clock, TemperatureInputs{});
  return g;
}

void FieldGrids::init_values(Tiles tiles, std::span<const float> moisture, const SimClock& clock,
                             const TemperatureInputs& in) {
  for (auto* grid : {&temperature, &oxygen, &carbon_dioxide, &soil_stress, &organic_load,
                     &microbial_pressure, &spare}) {
    grid->assign(GRID_CELLS, 0.0f);
  }
  size_gas_rest(gas_rest);
  write_temperature(clock, in);
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    const float depth = static_cast<float>(y) / static_cast<float>(MAP_HEIGHT);
    const float open_stress = depth * 0.12f + 0.08f;
    const float solid_stress = nan_min(depth * 0.6f + 0.3f, 1.0f);
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
      const size_t i = tile_index(x, y);
      const float t = oxygen_target_at(tiles, i);
      oxygen[i] = t;
      // Carbon dioxide starts as the complement of oxygen: a target of 0.95 gives 0.0175, one of
      // 0.08 gives 0.322.
      carbon_dioxide[i] = (1.0f - t) * 0.35f;
      soil_stress[i] = t > 0.5f ? open_stress : solid_stress;
      organic_load[i] = 0.0f;
      const float m = i < moisture.size() ? moisture[i] : 0.0f;
      microbial_pressure[i] = nan_min(m * 0.0f, 1.0f);
    }
  }
}

void FieldGrids::write_temperature(const SimClock& clock, const TemperatureInputs& in) {
  // An installed grid may be shorter than the map, so the sweep stops at whichever ends first.
  const size_t n = std::min(temperature.size(), GRID_CELLS);
  // Every cell of a row has the same temperature, so each row is computed once.
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    const size_t begin = tile_index(0, y);
    if (begin >= n) break;
    const size_t end = std::min(n, begin + MAP_WIDTH);
    const float value =
        normalised_temperature(row_temperature_c(clock, in, static_cast<uint16_t>(y)));
    // A row's value moves with the hour, not with every sweep: reading a row that already holds
    // it costs less than writing it again.
    const auto first = temperature.begin() + static_cast<ptrdiff_t>(begin);
    const auto last = temperature.begin() + static_cast<ptrdiff_t>(end);
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    uint32_t differs = 0;
    // Comparing bit patterns tells 0.0 from -0.0 and matches a NaN with itself, so the row ends
    // exactly as an unconditional fill would leave it.
    for (auto it = first; it != last; ++it) differs |= std::bit_cast<uint32_t>(*it) ^ bits;
    if (differs != 0) std::fill(first, last, value);
  }
}

void FieldGrids::install(std::vector<float> temperature_in, std::vector<float> oxygen_in,
                         std::vector<float> carbon_dioxide_in, std::vector<float> soil_stress_in,
                         std::vector<float> organic_load_in,
                         std::vector<float> microbial_pressure_in) {
  temperature = std::move(temperature_in);
  oxygen = std::move(oxygen_in);
  carbon_dioxide = std::move(carbon_dioxide_in);
  soil_stress = std::move(soil_stress_in);
  organic_load = std::move(organic_load_in);
  microbial_pressure = std::move(microbial_pressure_in);
  spare.resize(GRID_CELLS, 0.0f);
  size_gas_rest(gas_rest);
}

}  // namespace velmora::sim
