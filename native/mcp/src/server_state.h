#pragma once
// The one record of the running server, built at start-up and handed to every request.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "autostart_backend.h"
#include "result.h"
#include "runner.h"
#include "setup/world_setup.h"
#include "terminal_state.h"

namespace velmora::mcp {

// The seed of the start-up world ("VELMORA" and 1).
inline constexpr uint64_t DEFAULT_SERVER_SEED = 0x56454C4D4F524101ull;

// The refusal of every tool that reads or changes an incomplete session.
inline constexpr std::string_view WORLD_INCOMPLETE =
    "the world was left incomplete when a change stopped midway (out of memory); load a save, "
    "create a scenario or reset";

struct ServerState {
  // Where named saves go; never changed while the process runs. It is not tested or created at
  // start-up: a folder that cannot be used shows when a save is written.
  std::filesystem::path save_dir;
  uint64_t seed = DEFAULT_SERVER_SEED;
  app::Runner runner;
  app::TerminalState terminal;
  // The start-at-login operations the terminal's settings command uses. Its probe is read again
  // whenever the terminal state is rebuilt, so a change made outside the server since start-up
  // shows after a reset.
  app::AutostartBackend autostart;
  // Set by a tool once what it was asked to do is done and the session stands whole, so that
  // only its reply is left to build; cleared as each tool call begins.
  bool call_carried_out = false;
  // Set by a tool while what it runs only reads the session, so that memory running out there
  // leaves the session as it was, in use; cleared as each tool call begins.
  bool call_only_reads = false;

  // The default world for DEFAULT_SERVER_SEED and a fresh terminal state.
  static ServerState start(std::filesystem::path save_dir, app::AutostartBackend autostart);

  // Starts again from the default world of `new_seed`: the runner and the terminal state are
  // replaced whole, with everything they held; the save directory stays.
  void reset(uint64_t new_seed);

  // Replaces the world by the one `setup` describes, or gives the reason it cannot be built and
  // changes nothing. On success the seed becomes the setup's world seed and the runner and the
  // terminal state are replaced whole, as by a reset; the new runner keeps the old one's clocks.
  Result<Unit, std::string> apply_scenario(const sim::WorldSetup& setup);
};

}  // namespace velmora::mcp
