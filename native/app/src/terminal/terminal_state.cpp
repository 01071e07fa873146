/*
 * Creates the values a terminal session starts from: its state, with the start-at-login answer
 * already read, and the setup used when none is pending.
 */
#include "terminal_state.h"

namespace velmora::app {

namespace {

// "VELMORA" and 1: the seed of the start-up world, and of the default setup's colony too.
constexpr uint64_t DEFAULT_SETUP_SEED = 0x56454C4D4F524101ull;

}  // namespace

TerminalState new_terminal_state(const AutostartProbe& probe_autostart) {
  TerminalState state(localisation::Localiser::load(std::nullopt));
  // A failed probe does not stop start-up: the flag keeps its initial false and the error's text
  // is stored.
  Result<bool, platform::AutostartError> enabled = probe_autostart();
  if (enabled) {
    state.autostart_enabled = *enabled;
  } else {
    state.autostart_error = enabled.error().to_string();
  }
  return state;
}

sim::WorldSetup default_world_setup() {
  sim::WorldSetup setup;
  setup.world_seed = DEFAULT_SETUP_SEED;
  setup.start_tick = 0;
  // The nest at (0, 0) is no literal position; it leaves the site to the world.
  setup.primary = sim::ColonySetup{.colony_id = 1,
                                   .flag = 1,
                                   .colony_seed = DEFAULT_SETUP_SEED,
                                   .nest_x = 0,
                                   .nest_y = 0,
                                   .founding = sim::FoundingMode::Established};
  setup.rivals = {};
  setup.brood_pacing = sim::BroodPacing::Real;
  setup.landscape = std::nullopt;
  setup.map_size = sim::MapSize::Standard;
  setup.mode = sim::WorldMode::Real;
  return setup;
}

}  // namespace velmora::app
