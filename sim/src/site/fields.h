#pragma once
// The per-tile environmental fields of a shared site, each a grid of 32-bit floats in the grid
// order, and the rules that give them their starting values: the oxygen each material settles
// at, and the temperature of a row from the depth model or the real air, the landscape, the
// weather and a heat or cold event.

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "core/enums.h"
#include "core/tiles.h"
#include "site/clock.h"
#include "site/weather.h"

namespace velmora::sim {

// The oxygen a cell of this material settles at. Open materials are exactly those above 0.5.
// A byte outside the material list never comes from a valid world; it is treated as rock.
constexpr float oxygen_target(TileMaterial m) {
  constexpr float TARGET[] = {0.95f, 0.08f, 0.08f, 0.08f, 0.08f, 0.08f, 0.08f, 0.72f, 0.58f, 0.32f};
  const auto i = static_cast<uint8_t>(m);
  return i < std::size(TARGET) ? TARGET[i] : 0.08f;
}
// The oxygen target of cell i; a cell past the end of the tile list counts as open air.
inline float oxygen_target_at(Tiles tiles, size_t i) {
  return i < tiles.size() ? oxygen_target(tiles[i]) : 0.95f;
}

// Temperature offsets in degrees C.
float landscape_offset_c(Landscape l);
float weather_offset_c(Weather w);
// +8 for heat, -8 for cold, 0 for no event.
float event_offset_c(ExtremeEvent event_kind);

// What a temperature sweep needs besides the clock. The event offset applies to the surface
// band only; a real air temperature replaces the depth model and silences the landscape and
// weather offsets.
struct TemperatureInputs {
  float landscape_offset_c = 0.0f;
  float weather_offset_c = 0.0f;
  float event_offset_c = 0.0f;
  std::optional<float> real_air_temp;
};

// The air or soil temperature of a row in degrees C, before heaters.
float row_temperature_c(const SimClock& clock, const TemperatureInputs& in, uint16_t row);
// The stored form: (T - 14) / 24, clamped to [-1, 1].
float normalised_temperature(float celsius);

// Which rows of the oxygen and carbon dioxide grids a relaxation would leave exactly as they are,
// so that it can pass over them: a row whose last relaxation changed no bit, and whose tiles are
// still those that relaxation read, is at the fixed point of the rule. Derived from the grids and
// the tiles, never saved, and equal in every comparison. Code that writes either grid other than
// through the environment step calls forget(), or unsettle() for the row it wrote.
struct GasRest {
  // Per row: 1 when settled as above; empty when nothing is known.
  std::vector<uint8_t> settled;
  // The tiles of the grid as the relaxation of each row last read them.
  std::vector<TileMaterial> tiles;

  void forget() { settled.clear(); }
  void unsettle(size_t row) {
    if (row < settled.size()) settled[row] = 0;
  }
  friend bool operator==(const GasRest&, const GasRest&) { return true; }
};

struct FieldGrids {
  std::vector<float> temperature;
  std::vector<float> oxygen;
  std::vector<float> carbon_dioxide;
  std::vector<float> soil_stress;
  std::vector<float> organic_load;
  std::vector<float> microbial_pressure;
  // Kept at the grid's size for the saved layout; nothing reads or writes it.
  std::vector<float> spare;
  GasRest gas_rest;

  // Starting values from the depth model alone (no landscape, weather or event).
  static FieldGrids create(Tiles tiles, std::span<const float> moisture, const SimClock& clock);

  // Sizes every grid to the full grid and writes the starting values of every cell.
  void init_values(Tiles tiles, std::span<const float> moisture, const SimClock& clock,
                   const TemperatureInputs& in);

  // Rewrites every cell of the temperature grid (up to its length).
  void write_temperature(const SimClock& clock, const TemperatureInputs& in);

  // Takes the six saved grids as they are and brings the spare grid to exactly the grid's
  // size, keeping its contents.
  void install(std::vector<float> temperature_in, std::vector<float> oxygen_in,
               std::vector<float> carbon_dioxide_in, std::vector<float> soil_stress_in,
               std::vector<float> organic_load_in, std::vector<float> microbial_pressure_in);

  friend bool operator==(const FieldGrids&, const FieldGrids&) = default;
};

}  // namespace velmora::sim
