#include "session_load.h"

#include <utility>

#include "load_time.h"
#include "offline_catch_up.h"
#include "real_weather.h"
#include "session_save.h"
#include "setup/world_setup.h"

namespace velmora::app {

Result<LoadedSession, LoadFailure> load_session(std::span<const uint8_t> bytes, Runner& runner,
                                                const platform::EnvLookup& env) {
  auto decoded = decode_save(bytes);
  if (!decoded) return Fail{std::move(decoded.error())};
  const bool stamped = decoded->envelope.schema != 0;
  const uint64_t saved_at_ms = decoded->envelope.saved_at_ms;
  LoadedSession loaded{std::move(decoded->notebook), {}};
  runner = runner_from_save(std::move(*decoded), std::move(runner));

  // A world without a scenario runs at the Sandbox pace on its saved calendar.
  const sim::WorldMode mode = runner.scenario ? runner.scenario->mode : sim::WorldMode::Sandbox;
  sim::SharedSite& site = runner.world.site;
  site.pace_divisor = sim::pace_of(mode);
  if (mode == sim::WorldMode::Real) {
    site.clock = local_time_offset(runner.clocks, saved_at_ms, site.clock.tick);
  }
  if (site.clock.mode != sim::ClockMode::Sandbox) {
    site.weather_hours = convert_real_weather_rows(load_real_weather(env));
  }
  publish_fresh_frame(runner, FrameBaselines::Fill, false);

  if (stamped) loaded.away = apply_offline(runner, elapsed_ms_since(runner.clocks, saved_at_ms));
  // The observed hours serve the catch-up only.
  runner.world.site.weather_hours.clear();
  return loaded;
}

}  // namespace velmora::app
