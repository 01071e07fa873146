// The tools whose answer depends on no state: species_registry and scenario_schema.

#include "fixed_tools.h"

#include <string>

#include "core/enums.h"
#include "json_object.h"
#include "tool_catalogue.h"
#include "tools.h"

namespace velmora::mcp {

// Takes no input: the one profile is spelled out here, and only its code comes from the
// simulation's own naming of the species.
Json species_registry_payload() {
  // The development times are the simulation's single-precision values, shown as the doubles
  // they widen to, so that a client sees exactly what the simulation uses.
  const Json profile = json_object({{"availability", "admitted"},
                                    {"brood_reference_temperature_c", 25.0},
                                    {"code", std::string(sim::fmt_name(sim::Species::LasiusNiger))},
                                    {"display_name", "Black garden ant"},
                                    {"egg_development_days", static_cast<double>(16.7f)},
                                    {"evidence_id", "species-profile-evidence:lasius-niger:v5"},
                                    {"id", "lasius_niger"},
                                    {"larva_development_days", static_cast<double>(10.2f)},
                                    {"profile_version", 5u},
                                    {"pupa_development_days", 14.5},
                                    {"rejection_reason", nullptr},
                                    {"scientific_name", "Lasius niger"}});
  // Json::array keeps the single profile inside a list, so clients read species as an array
  // whatever its length.
  return json_object(
      {{"note",
        "Candidate species remain unavailable until their complete profile passes the "
        "admission gate (see docs/research)."},
       {"species", Json::array({profile})}});
}

// A description for the client to read, not a check: values such as "u64" and the placement text
// state rules in words, and nothing here enforces them.
Json scenario_schema_payload() {
  Json site = json_object({{"worldSeed", "u64"},
                           {"mode", Json::array({"real", "sandbox"})},
                           {"modeDefault", "real"},
                           {"startTick", "sandbox-only u64"}});
  // The species list comes from admitted_species_json rather than from the profile above, so the
  // two tools do not share one source.
  Json primary = json_object({{"species", admitted_species_json()},
                              {"foundingModes", Json::array({"claustral", "established"})},
                              {"nestPlacement", "automatic starter chamber only"}});
  Json rivals =
      json_object({{"allowed", true},
                   {"placement",
                    "explicit nest_site {x,y}; y must equal the starter depth and nests must not "
                    "overlap or cross surface water"},
                   {"automaticIntroduction", false}});
  return json_object(
      {{"site", std::move(site)}, {"primary", std::move(primary)}, {"rivals", std::move(rivals)}});
}

// The handler has the same parameters as those that do read state. Both are unnamed because
// neither is used, so whatever arguments reach it leave the answer unchanged.
ToolResult species_registry_tool(ServerState& /*state*/, const Json& /*args*/) {
  return tool_success(species_registry_payload());
}

ToolResult scenario_schema_tool(ServerState& /*state*/, const Json& /*args*/) {
  return tool_success(scenario_schema_payload());
}

}  // namespace velmora::mcp
