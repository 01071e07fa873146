#pragma once
// The payloads of the tools whose answer depends on no state.

#include "strict_json.h"

namespace velmora::mcp {

// The known species with their admission status.
Json species_registry_payload();

// What create_scenario can run: the site, the player's colony and the rivals.
Json scenario_schema_payload();

}  // namespace velmora::mcp
