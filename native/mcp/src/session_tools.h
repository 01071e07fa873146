#pragma once
// The terminal as a client reaches it: run_command runs one command line exactly as if it were
// typed and then advances the session, and save and load run the terminal's own save and load
// commands for a name.

#include <cstdint>
#include <string_view>

#include "server_state.h"
#include "strict_json.h"
#include "tool_result.h"

namespace velmora::mcp {

// The longest command line run_command accepts, in bytes.
inline constexpr size_t COMMAND_BYTES_MAX = 4096;

// Types `text` into an emptied input line, runs it through the command front door as a command
// of the terminal, then runs `ticks` session ticks: {"command", "terminal", "ticksAdvanced",
// "appliedResults", "status"}. Whether exact ticks may run is asked only after the command, so a
// command that replaced the world is judged by the new one; a Real world gets one tick that
// applies the queued commands without moving the world, and counts none. Never fails: whatever
// goes wrong with the command is the terminal's reply.
Json run_terminal_text(ServerState& state, std::string_view text, uint64_t ticks);

ToolResult run_command_tool(ServerState& state, const Json& args);
ToolResult save_tool(ServerState& state, const Json& args);
ToolResult load_tool(ServerState& state, const Json& args);

}  // namespace velmora::mcp
