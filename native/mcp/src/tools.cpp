/*
 * Lists the tools and runs them from one constant table. tool_descriptors walks the table to
 * describe each row, while call_tool checks the request's shape, finds the row by name and hands
 * it to call_entry. That function refuses tools that need a whole session while the session is
 * incomplete, runs the handler, and decides from the row's WorldUse and the flags in ServerState
 * what an exception means for the session. The flags belong to one call and are cleared before
 * each handler runs.
 */
#include "tools.h"

#include <array>
#include <new>
#include <string>

#include "frame_tools.h"
#include "json_object.h"
#include "scenario_tools.h"
#include "session_tools.h"
#include "tool_catalogue.h"

namespace velmora::mcp {
namespace {

// The size is written out by hand and must match the rows. A surplus row does not compile, but a
// missing one leaves an empty entry whose null input_schema tool_descriptors would call. The
// WorldUse of a row must fit what its handler does, since call_entry relies on it alone for
// refusals.
constexpr std::array<ToolEntry, 14> TOOLS = {{
    {"scenario_schema",
     "Read the currently runnable immutable setup schema and explicit shared-colony limitation.",
     no_arguments_schema, scenario_schema_tool, WorldUse::None},
    {"create_scenario",
     "Create a deterministic explicit-colony scenario through the authoritative shared Ecosystem "
     "setup path used by the native runner. Omitted mode defaults to Real; Sandbox must be "
     "explicit.",
     create_scenario_schema, create_scenario_tool, WorldUse::Replaces},
    {"colony_status", "Read bounded authoritative colony state from the native runner.",
     no_arguments_schema, colony_status_tool, WorldUse::Reads},
    {"colonies",
     "Read every explicitly configured colony in the live authoritative shared Ecosystem.",
     no_arguments_schema, colonies_tool, WorldUse::Reads},
    {"snapshot", "Read the immutable native frame with a bounded ant sample (maximum 512).",
     snapshot_schema, snapshot_tool, WorldUse::Reads},
    {"inspect_tile",
     "Read one exact immutable tile, its authoritative environmental fields, and occupants "
     "without advancing the colony.",
     inspect_tile_schema, inspect_tile_tool, WorldUse::Reads},
    {"step", "Advance the authoritative runner by an exact bounded number of ticks.", ticks_schema,
     step_tool, WorldUse::Changes},
    {"performance_metrics",
     "Read measured phase timings from the most recent authoritative tick; this is not a "
     "synthetic benchmark.",
     no_arguments_schema, performance_metrics_tool, WorldUse::Reads},
    {"performance_profile",
     "Profile 1..10000 isolated deterministic native ticks without advancing the active colony; "
     "returns p50/p95/max authoritative timings.",
     ticks_schema, performance_profile_tool, WorldUse::None},
    {"run_command",
     "Submit the same terminal command used by the desktop client, then advance ticks to apply "
     "queued mutations.",
     run_command_schema, run_command_tool, WorldUse::Changes},
    {"reset", "Reset the native runner to a deterministic populated world using a supplied seed.",
     reset_schema, reset_tool, WorldUse::Replaces},
    {"save", "Persist a named native save through the desktop terminal persistence path.",
     save_name_schema, save_tool, WorldUse::Saves},
    {"load", "Load a named native save through the desktop terminal persistence path.",
     save_name_schema, load_tool, WorldUse::Replaces},
    {"species_registry",
     "List every known species with their admission status and evidence requirements.",
     no_arguments_schema, species_registry_tool, WorldUse::None},
}};

ToolResult call_entry(const ToolEntry& tool, ServerState& state, const Json& args) {
  const bool blocked = tool.world != WorldUse::None && tool.world != WorldUse::Replaces;
  if (blocked && state.runner.world_incomplete) return tool_error(std::string(WORLD_INCOMPLETE));
  // Worked out before the handler runs, because a save may empty the queue and would then look as
  // if it had changed nothing. With an empty queue a failed save leaves the session usable.
  const bool may_change = tool.world == WorldUse::Changes ||
                          (tool.world == WorldUse::Saves && !state.runner.command_queue.empty());
  // Kept for comparison after a failure: a different serial then shows that a new session took the
  // old one's place.
  const uint64_t session = state.runner.session_serial;
  // Both flags may still hold what an earlier call set, which would misjudge a failure of this
  // one.
  state.call_carried_out = false;
  state.call_only_reads = false;
  try {
    return tool.handler(state, args);
  } catch (const std::bad_alloc&) {
    // A session swapped in whole is the call carried out, whatever ran out of memory after it.
    if (tool.world == WorldUse::Replaces && state.runner.session_serial != session &&
        !state.runner.world_incomplete) {
      state.call_carried_out = true;
    }
    // This comes before the marking below, so a finished change keeps its session. In step_tool,
    // memory running out inside the tick loop finds the flag unset and marks the session
    // incomplete; running out later, while the status is built, finds it set and answers with a
    // success.
    if (state.call_carried_out) return reply_not_built();
    if (may_change && !state.call_only_reads) state.runner.world_incomplete = true;
    throw;
  } catch (...) {
    // Columns may have been left of unequal length, a command half applied: nothing tells, so
    // the session is given up as a whole.
    if (may_change && !state.call_only_reads) state.runner.world_incomplete = true;
    throw;
  }
}

}  // namespace

Json tool_descriptors() {
  Json out = Json::array();
  for (const ToolEntry& tool : TOOLS) {
    // The name and description are copied into strings the Json owns, and the schema is built anew
    // for each listing.
    out.push_back(json_object({{"description", std::string(tool.description)},
                               {"inputSchema", tool.input_schema()},
                               {"name", std::string(tool.name)}}));
  }
  return out;
}

Json tools_list_result() { return json_object({{"tools", tool_descriptors()}}); }

ToolResult call_tool(ServerState& state, const Json& params) {
  if (!params.is_object()) return tool_error("tools/call requires a string name");
  const auto name_it = params.find("name");
  if (name_it == params.end() || !name_it->is_string()) {
    return tool_error("tools/call requires a string name");
  }
  // A reference into params, not a copy, so params must stay unchanged until the call ends.
  const std::string& name = name_it->get_ref<const std::string&>();
  // Arguments of any other shape count as none; the tools then report what they miss.
  static const Json NO_ARGUMENTS = Json::object();
  const auto args_it = params.find("arguments");
  // Both branches are const Json objects that outlive the call, so args refers to one of them and
  // nothing is copied.
  const Json& args = args_it != params.end() && args_it->is_object() ? *args_it : NO_ARGUMENTS;
  // Names must match exactly, including case.
  for (const ToolEntry& tool : TOOLS) {
    if (tool.name == name) return call_entry(tool, state, args);
  }
  return tool_error("unknown Velmora MCP tool: " + name);
}

}  // namespace velmora::mcp
