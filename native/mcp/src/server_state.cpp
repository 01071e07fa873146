#include "server_state.h"

#include <string>
#include <utility>

#include "scenario_tools.h"

namespace velmora::mcp {
namespace {

// A terminal state in its initial form that saves into `save_dir`. An empty path keeps saves in
// the session only.
app::TerminalState new_server_terminal(const std::filesystem::path& save_dir,
                                       const app::AutostartProbe& probe_autostart) {
  app::TerminalState terminal = app::new_terminal_state(probe_autostart);
  if (!save_dir.empty()) terminal.save_dir = save_dir;
  return terminal;
}

}  // namespace

ServerState ServerState::start(std::filesystem::path save_dir, app::AutostartBackend autostart) {
  app::TerminalState terminal = new_server_terminal(save_dir, autostart.is_enabled);
  return ServerState{std::move(save_dir), DEFAULT_SERVER_SEED,
                     app::Runner::new_default(DEFAULT_SERVER_SEED), std::move(terminal),
                     std::move(autostart)};
}

void ServerState::reset(uint64_t new_seed) {
  seed = new_seed;
  runner = app::Runner::new_default(new_seed);
  terminal = new_server_terminal(save_dir, autostart.is_enabled);
}

Result<Unit, std::string> ServerState::apply_scenario(const sim::WorldSetup& setup) {
  auto built = app::Runner::from_setup(setup, runner.clocks);
  if (!built) return Fail{scenario_start_error_text(built.error())};
  seed = setup.world_seed;
  runner = std::move(*built);
  terminal = new_server_terminal(save_dir, autostart.is_enabled);
  return Unit{};
}

}  // namespace velmora::mcp
