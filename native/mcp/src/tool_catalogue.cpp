/*
 * Composes the JSON Schema objects that describe tool arguments. Small helpers each make one
 * property schema (a bounded integer, a bounded string or a list of permitted values), and
 * object_schema wraps named properties into an object that admits no others. The schema functions
 * outside the unnamed namespace combine these and share no state: each call builds a fresh value.
 */
#include "tool_catalogue.h"

#include <cstdint>
#include <utility>

#include "json_object.h"

namespace velmora::mcp {
namespace {

Json integer(uint64_t minimum) { return json_object({{"minimum", minimum}, {"type", "integer"}}); }

Json integer(uint64_t minimum, uint64_t maximum) {
  return json_object({{"maximum", maximum}, {"minimum", minimum}, {"type", "integer"}});
}

// JSON Schema counts both lengths in characters, not bytes, and both limits are themselves
// allowed.
Json text(uint64_t min_length, uint64_t max_length) {
  return json_object({{"maxLength", max_length}, {"minLength", min_length}, {"type", "string"}});
}

Json strings(std::initializer_list<const char*> values) {
  Json out = Json::array();
  for (const char* v : values) out.push_back(v);
  return out;
}

Json object_schema(Json properties, std::initializer_list<const char*> required) {
  Json schema = json_object(
      {{"additionalProperties", false}, {"properties", std::move(properties)}, {"type", "object"}});
  // An empty list adds no key at all, so snapshot_schema, whose one argument is optional, has no
  // "required" member.
  if (required.size() > 0) schema["required"] = strings(required);
  return schema;
}

Json founding_modes_property() {
  return json_object({{"enum", strings({"claustral", "established"})}, {"type", "string"}});
}

// Takes its values from admitted_species_ids, so a species added there appears in the schemas
// without a change here.
Json species_property() {
  return json_object({{"enum", admitted_species_json()}, {"type", "string"}});
}

}  // namespace

std::vector<std::string> admitted_species_ids() { return {"lasius_niger"}; }

Json admitted_species_json() {
  Json out = Json::array();
  // The list is this call's own, so its strings can be moved out rather than copied.
  for (std::string& id : admitted_species_ids()) out.push_back(std::move(id));
  return out;
}

Json no_arguments_schema() { return object_schema(Json::object(), {}); }

Json snapshot_schema() { return object_schema(json_object({{"max_ants", integer(0, 512)}}), {}); }

Json inspect_tile_schema() {
  return object_schema(json_object({{"x", integer(0)}, {"y", integer(0)}}), {"x", "y"});
}

// The bounds repeat as literals what step_tool enforces: it refuses 0, and read_u64_arg refuses
// more than MAX_TICKS_PER_CALL, 10'000. Change them together.
Json ticks_schema() {
  return object_schema(json_object({{"ticks", integer(1, 10000)}}), {"ticks"});
}

Json create_scenario_schema() {
  const Json nest_site =
      object_schema(json_object({{"x", integer(0)}, {"y", integer(0)}}), {"x", "y"});
  // A rival must give its id, seed and nest site; founding_mode and species may be left out.
  const Json rival = object_schema(json_object({{"founding_mode", founding_modes_property()},
                                                {"id", integer(1)},
                                                {"nest_site", nest_site},
                                                {"seed", integer(0)},
                                                {"species", species_property()}}),
                                   {"id", "seed", "nest_site"});
  const Json mode =
      json_object({{"default", "real"},
                   {"description",
                    "Real preserves calendar, daylight, weather and 1x time authority; Sandbox "
                    "opens counterfactual controls."},
                   {"enum", strings({"real", "sandbox"})},
                   {"type", "string"}});
  return object_schema(json_object({{"colony_id", integer(1, 4294967295u)},
                                    {"colony_seed", integer(0)},
                                    {"founding_mode", founding_modes_property()},
                                    {"mode", mode},
                                    {"rivals", json_object({{"items", rival}, {"type", "array"}})},
                                    {"species", species_property()},
                                    {"start_tick", integer(0)},
                                    {"world_seed", integer(0)}}),
                       {"world_seed"});
}

// Unlike in ticks_schema, ticks is optional here and may be 0.
Json run_command_schema() {
  return object_schema(json_object({{"command", text(1, 4096)}, {"ticks", integer(0, 10000)}}),
                       {"command"});
}

Json reset_schema() { return object_schema(json_object({{"seed", integer(0)}}), {"seed"}); }

Json save_name_schema() { return object_schema(json_object({{"name", text(1, 64)}}), {"name"}); }

}  // namespace velmora::mcp
