#include "server_state.h"

#include <string>
#include <type_traits>
#include <utility>

#include "process_memory.h"
#include "scenario_tools.h"

namespace velmora::mcp {
namespace {

// A reset or a new scenario puts its runner and terminal state in place by moves that cannot fail.
static_assert(std::is_nothrow_move_assignable_v<app::Runner>);
static_assert(std::is_nothrow_move_assignable_v<app::TerminalState>);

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
  // Both are built before either is replaced, so that memory running out leaves the old pair.
  app::Runner next_runner = app::Runner::new_default(new_seed);
  app::TerminalState next_terminal = new_server_terminal(save_dir, autostart.is_enabled);
  seed = new_seed;
  runner = std::move(next_runner);
  terminal = std::move(next_terminal);
  // What the replaced session held goes back to the system, not to the allocator's free lists.
  platform::return_freed_memory();
}

Result<Unit, std::string> ServerState::apply_scenario(const sim::WorldSetup& setup) {
  auto built = app::Runner::from_setup(setup, runner.clocks);
  if (!built) return Fail{scenario_start_error_text(built.error())};
  app::TerminalState next_terminal = new_server_terminal(save_dir, autostart.is_enabled);
  seed = setup.world_seed;
  runner = std::move(*built);
  terminal = std::move(next_terminal);
  platform::return_freed_memory();
  return Unit{};
}

}  // namespace velmora::mcp
