#include "server_state.h"

#include <utility>

namespace velmora::mcp {

app::TerminalState new_server_terminal(const std::filesystem::path& save_dir,
                                       const app::AutostartProbe& probe_autostart) {
  app::TerminalState terminal = app::new_terminal_state(probe_autostart);
  if (!save_dir.empty()) terminal.save_dir = save_dir;
  return terminal;
}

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

}  // namespace velmora::mcp
