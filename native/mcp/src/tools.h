#pragma once
// The tool table behind tools/list and tools/call: one row per tool, in catalogue order, with
// its description, its argument schema and its handler.

#include <string_view>

#include "server_state.h"
#include "strict_json.h"
#include "tool_result.h"

namespace velmora::mcp {

// `args` is always an object.
using ToolHandler = ToolResult (*)(ServerState& state, const Json& args);

struct ToolEntry {
  std::string_view name;
  std::string_view description;
  Json (*input_schema)();
  ToolHandler handler;
};

// The fourteen descriptors {"description", "inputSchema", "name"}, in catalogue order.
Json tool_descriptors();

// {"tools": tool_descriptors()}
Json tools_list_result();

// Routes a tools/call by its params; every failure is an error result, never a JSON-RPC error.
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
