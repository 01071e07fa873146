// The tools that read, advance and replace the live world: colony_status, colonies, step and
// reset.

#include <cstdint>
#include <string>

#include "colony_status.h"
#include "json_object.h"
#include "session_tick.h"
#include "tools.h"

namespace velmora::mcp {

ToolResult colony_status_tool(ServerState& state, const Json& /*args*/) {
  return tool_success(colony_status_payload(state));
}

ToolResult colonies_tool(ServerState& state, const Json& /*args*/) {
  return tool_success(colonies_payload(state.runner));
}

ToolResult step_tool(ServerState& state, const Json& args) {
  const auto ticks = read_u64_arg(args, "ticks", 0);
  if (!ticks) return tool_error(ticks.error());
  if (*ticks == 0) return tool_error("ticks must be at least 1");
  if (!state.runner.sandbox_permitted()) {
    return tool_error(
        "Real mode locks exact tick advancement; use the wall-clock scheduler or create a "
        "Sandbox scenario");
  }
  // The time rate is honoured, so at 0.5x only every second call moves the world and at 0x none
  // does; commands are applied and a frame published either way. Only the last frame is read.
  for (uint64_t i = 1; i <= *ticks; ++i) {
    app::tick_active(state.runner, /*full_frame=*/i == *ticks, /*ignore_rate=*/false,
                     /*advance=*/true);
  }
  state.call_carried_out = true;
  return tool_success(
      json_object({{"status", colony_status_payload(state)}, {"ticksAdvanced", *ticks}}));
}

ToolResult reset_tool(ServerState& state, const Json& args) {
  // Any seed is a world, so unlike the counts there is no upper limit.
  const auto it = args.find("seed");
  if (it == args.end() || !it->is_number_unsigned()) {
    return tool_error("reset requires a non-negative integer seed");
  }
  state.reset(it->get<uint64_t>());
  state.call_carried_out = true;
  return tool_success(colony_status_payload(state));
}

}  // namespace velmora::mcp
