#pragma once
// create_scenario: a new world of one shared site with the player's colony and up to four rivals
// placed by the client, in Real or Sandbox mode. The arguments are read into a setup, which the
// runner validates and builds; a refused scenario leaves the server as it was.

#include <optional>
#include <string>
#include <string_view>

#include "clocks.h"
#include "result.h"
#include "runner.h"
#include "server_state.h"
#include "setup/world_setup.h"
#include "strict_json.h"
#include "tool_result.h"

namespace velmora::mcp {

// Reads the arguments into a setup, testing them in a fixed order; the first failure is the
// message. An optional argument of another JSON type than the one it is read as counts as
// absent, but an integer outside its range is an error. A Real world starts at the local time
// `clocks` reads now, so it may not name a start tick of its own.
Result<sim::WorldSetup, std::string> parse_scenario_args(const Json& args,
                                                         const platform::Clocks& clocks);

// Accepts no text, or one that names an admitted species once every "_" reads as "-". Nothing
// else is forgiven: no trimming and no case folding. `label` opens the message.
Result<Unit, std::string> check_species_id(std::optional<std::string_view> text,
                                           std::string_view label);

// The message of a refused scenario start: the validation's finding after "scenario setup
// rejected: ", or the construction's own failure.
std::string scenario_start_error_text(const app::WorldStartError& error);

ToolResult create_scenario_tool(ServerState& state, const Json& args);

}  // namespace velmora::mcp
