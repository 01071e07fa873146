#pragma once
// A server state for tests: the start-up world, saves kept in the session, and a start-at-login
// probe that never looks at the machine.

#include <string>

#include "json_writer.h"
#include "rpc.h"
#include "server_state.h"

namespace velmora::mcp {

inline ServerState test_server_state() {
  return ServerState::start({}, [] { return Result<bool, app::AutostartError>(false); });
}

// The whole response line to one request line, or "" when none is written.
inline std::string respond(ServerState& state, const std::string& line) {
  const auto response = respond_to_line(state, InputLine{line, false});
  return response ? dump_compact(*response) : "";
}

}  // namespace velmora::mcp
