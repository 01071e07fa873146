#pragma once
// A server state for tests: the start-up world, saves kept in the session, and a start-at-login
// probe that never looks at the machine.

#include <filesystem>
#include <string>
#include <utility>

#include "json_writer.h"
#include "rpc.h"
#include "server_state.h"

namespace velmora::mcp {

// Start-at-login reads as off and every change succeeds without touching the machine.
inline app::AutostartBackend quiet_autostart() {
  return app::AutostartBackend{[] { return Result<bool, platform::AutostartError>(false); },
                               [] { return Result<Unit, platform::AutostartError>(Unit{}); },
                               [] { return Result<Unit, platform::AutostartError>(Unit{}); }};
}

inline ServerState test_server_state(std::filesystem::path save_dir = {}) {
  return ServerState::start(std::move(save_dir), quiet_autostart());
}

// The whole response line to one request line, or "" when none is written.
inline std::string respond(ServerState& state, const std::string& line) {
  const auto response = respond_to_line(state, InputLine{line, false});
  return response ? dump_compact(*response) : "";
}

// The response line to a tools/call request for one tool with the given arguments.
inline std::string call(ServerState& state, const std::string& name,
                        const std::string& args = "{}") {
  return respond(state, R"({"id":1,"method":"tools/call","params":{"name":")" + name +
                            R"(","arguments":)" + args + "}}");
}

}  // namespace velmora::mcp
