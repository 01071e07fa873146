#pragma once
// The tool table behind tools/list and tools/call: one row per tool, in catalogue order, with
// its description, its argument schema and its handler.

#include <cstdint>
#include <string_view>

#include "server_state.h"
#include "strict_json.h"
#include "tool_result.h"

namespace velmora::mcp {

// `args` is always an object.
using ToolHandler = ToolResult (*)(ServerState& state, const Json& args);

// How a tool meets the running session, which decides what it may do once a change stopped
// midway and left the session incomplete (app::Runner::world_incomplete).
enum class WorldUse : uint8_t {
  None,      // never reads the session: always served
  Reads,     // reads it: refused while it is incomplete
  Changes,   // may change it: refused while it is incomplete, and an exception out of it leaves
             // the session incomplete, since the change may have stopped halfway
  Saves,     // writes it out: refused while it is incomplete; it changes the session only by
             // first applying the commands still queued, so only then does an exception out of
             // it leave the session incomplete
  Replaces,  // builds a whole session and swaps it in only once built: always served, and the
             // way out of an incomplete session
};

struct ToolEntry {
  std::string_view name;
  std::string_view description;
  Json (*input_schema)();
  ToolHandler handler;
  WorldUse world;
};

// The fourteen descriptors {"description", "inputSchema", "name"}, in catalogue order.
Json tool_descriptors();

// {"tools": tool_descriptors()}
Json tools_list_result();

// Routes a tools/call by its params; every failure is an error result, never a JSON-RPC error.
// An exception out of a tool that changes the session marks the session incomplete and goes on
// to the caller, unless the tool had carried out its call (ServerState::call_carried_out), which
// is then answered with reply_not_built().
ToolResult call_tool(ServerState& state, const Json& params);

// The handlers of the fixed, performance and world tools; the other tools' files declare their
// own.
ToolResult scenario_schema_tool(ServerState& state, const Json& args);
ToolResult colony_status_tool(ServerState& state, const Json& args);
ToolResult colonies_tool(ServerState& state, const Json& args);
ToolResult step_tool(ServerState& state, const Json& args);
ToolResult performance_metrics_tool(ServerState& state, const Json& args);
ToolResult performance_profile_tool(ServerState& state, const Json& args);
ToolResult reset_tool(ServerState& state, const Json& args);
ToolResult species_registry_tool(ServerState& state, const Json& args);

}  // namespace velmora::mcp
