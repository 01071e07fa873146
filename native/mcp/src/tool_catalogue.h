#pragma once
// The descriptions and argument schemas clients see in tools/list. They describe; the server
// never validates arguments against them, each handler applies its own tests.

#include <string>
#include <vector>

#include "strict_json.h"

namespace velmora::mcp {

// The species a scenario may use, in order; each caller gets its own list.
std::vector<std::string> admitted_species_ids();

// The admitted species as a fresh JSON array of strings.
Json admitted_species_json();

// {"additionalProperties":false,"properties":{},"type":"object"}
Json no_arguments_schema();

Json snapshot_schema();
Json inspect_tile_schema();
Json ticks_schema();  // step and performance_profile
Json create_scenario_schema();
Json run_command_schema();
Json reset_schema();
Json save_name_schema();  // save and load

}  // namespace velmora::mcp
