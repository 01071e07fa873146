#pragma once
// The habitat every colony of a site shares: tiles and moisture, the environmental fields,
// surface food, corpses and predators, the flood state of the tunnels, the calendar, the seed
// and site tick, and the weather state. The active colony's World holds the one SharedSite;
// dormant colonies hold none.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/enums.h"
#include "core/tiles.h"
#include "setup/terrain.h"
#include "site/clock.h"
#include "site/fields.h"
#include "site/flood_rest.h"
#include "site/offline_field_rest.h"
#include "site/weather.h"
#include "stores/corpse_store.h"
#include "stores/food_store.h"
#include "stores/predator_store.h"

namespace velmora::sim {

struct SharedSite {
  std::vector<TileMaterial> tiles;  // grid order
  std::vector<float> moisture;      // 0..1 per cell
  FieldGrids fields;
  FoodStore food;
  CorpseStore corpses;
  PredatorStore predators;
  std::vector<uint8_t> flood_flags;      // 1 = flooded tunnel
  std::vector<uint32_t> flood_counters;  // consecutive wet exposed hours
  FloodRest flood_rest;
  std::vector<SiteWeatherHour> weather_hours;
  std::optional<float> real_air_temp;  // degrees C, the current hour
  std::optional<float> real_air_mean;  // running mean of real_air_temp
  SimClock clock;
  uint64_t seed = 0;
  uint64_t tick = 0;          // site tick
  uint64_t pace_divisor = 1;  // site ticks per environment step; 0 counts as 1
  uint32_t rain_ticks_left = 0;
  float wind = 0.0f;  // -1..1
  uint32_t event_ticks_left = 0;
  float rain_outlook = 1.0f;  // 1.0 when no rain is due within six hours, 0.55 while raining
  uint16_t real_sample_count = 0;
  uint8_t surface_food = 1;  // 0 stops surface food from appearing
  uint8_t raining = 0;
  uint8_t event_active = 0;
  ExtremeEvent event_kind = ExtremeEvent::None;
  Landscape landscape = Landscape::Meadow;
  std::optional<Weather> weather_override;  // absent: the natural weather

  // A fresh site on the given terrain: Sandbox clock at step 0, the seed's landscape, fields
  // from that landscape and the natural weather of step 0, empty stores, no flooding.
  static SharedSite create(uint64_t seed, Terrain terrain);

  uint64_t pace() const { return pace_divisor == 0 ? 1 : pace_divisor; }
  // Environment steps so far: the site tick over the pace.
  uint64_t steps() const { return tick / pace(); }
  // Whether this site tick is a calendar step, on which the environment acts.
  bool is_calendar_step() const { return tick % pace() == 0; }

  // The per-tick keyed draw, the same for every colony of the site.
  uint64_t keyed_random(uint64_t a, uint64_t b) const;

  // The override when set, else the natural weather. Every reader of the weather uses this.
  Weather current_weather() const;
  // The inputs of the temperature rule as the site now stands.
  TemperatureInputs temperature_inputs() const;

  // Recomputes all six field grids' starting values from the current tiles, landscape,
  // weather, event and real air temperature.
  void reset_fields();
  // Every six hours of clock steps, rain wets and a heatwave dries the top 96 rows.
  void update_surface_moisture();

  // The hourly weather update; acts only when the environment step count is on the hour, so a
  // tick never steps an hour twice.
  void hourly_weather();
  // One hour of the weather, wherever the step count stands. A catch-up steps one per replayed
  // hour, even from a save made in the middle of an hour.
  void weather_hour();
  // Sets, or clears with none, the weather override and rebuilds the temperature grid.
  void apply_weather_override(std::optional<Weather> w);

  // One environment step on a calendar step; nothing otherwise. Positions are in eighths of a
  // tile; a missing state counts as no state. The site tick is left to the caller.
  void field_step(std::span<const Vec2f> positions, std::span<const BehaviourState> states);
  // One whole simulated hour of the environment for offline catch-up, with the ants still.
  // `settle_hours` is the number of soil relaxations the hour runs: 1 for a plain hour; 0 leaves
  // the relaxation, and the temperature and microbe grids, to a later hour of the same
  // catch-up, which runs the relaxations left to it as well. Nothing an offline hour runs reads
  // those three grids or changes a tile, and the two grids are rewritten whole from the hour's
  // state, so only the catch-up's last hour needs them.
  // With a rest record, grid work the hour would leave unchanged is passed over; the caller
  // tells the record when the ants or items change.
  void offline_hour(std::span<const Vec2f> positions, std::span<const BehaviourState> states,
                    uint32_t settle_hours = 1, OfflineFieldRest* rest = nullptr);
};

// Whether floodwater stands on the tile; a tile off the map is dry.
inline bool is_flooded(const SharedSite& site, TilePos t) {
  if (!in_grid(t.x, t.y)) return false;
  const size_t i = tile_index(t.x, t.y);
  return i < site.flood_flags.size() && site.flood_flags[i] != 0;
}

}  // namespace velmora::sim
