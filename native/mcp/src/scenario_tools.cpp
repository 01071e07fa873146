/*
 * Turns a tool call's arguments into a world setup and starts that world. Parsing comes first and
 * stops at the first fault, so a call refused there leaves the server state untouched; only a
 * complete setup reaches apply_scenario. The member readers give none both for an absent member
 * and for one of the wrong type, and their callers decide whether none is an error or a default.
 * Failures travel up as text, which the tool wraps as its error.
 */
#include "scenario_tools.h"

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "colony_status.h"
#include "load_time.h"
#include "real_start_tick.h"
#include "tool_catalogue.h"

namespace velmora::mcp {
namespace {

// A member that the strict parser held as an unsigned integer, or none.
std::optional<uint64_t> unsigned_member(const Json& object, std::string_view key) {
  // A value of -1, 1.5 or "7" gives none, just as a missing key does, so a caller that must tell
  // them apart has to look at the object itself.
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<uint64_t>();
}

// The view points into the string held by `object`, so it must not be used after that object is
// changed or destroyed.
std::optional<std::string_view> string_member(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return std::string_view(it->get_ref<const std::string&>());
}

// An absent founding mode, or one that is not a string, founds an established colony.
Result<sim::FoundingMode, std::string> read_founding(const Json& object, std::string_view message) {
  // The caller supplies the message because the primary colony and a rival word it differently.
  // The match is exact: "Claustral" is refused.
  const auto mode = string_member(object, "founding_mode");
  if (!mode || *mode == "established") return sim::FoundingMode::Established;
  if (*mode == "claustral") return sim::FoundingMode::Claustral;
  return Fail{std::string(message)};
}

// Looks at one rival alone and reports its first fault; nothing here compares it with the other
// colonies.
Result<sim::ColonySetup, std::string> read_rival(const Json& rival) {
  if (!rival.is_object()) return Fail{std::string("each rival must be an object")};
  const auto id = unsigned_member(rival, "id");
  // The range is checked before the cast to 32 bits, which would turn 4294967296 into 0.
  if (!id || *id < 1 || *id > UINT32_MAX) {
    return Fail{std::string("each rival id must be in 1..=4294967295")};
  }
  const auto seed = unsigned_member(rival, "seed");
  if (!seed) return Fail{std::string("each rival requires a non-negative seed")};
  const auto site = rival.find("nest_site");
  if (site == rival.end() || !site->is_object()) {
    return Fail{std::string("each rival requires nest_site {x,y}")};
  }
  const auto x = unsigned_member(*site, "x");
  if (!x || *x > UINT16_MAX) return Fail{std::string("rival nest_site.x must fit u16")};
  const auto y = unsigned_member(*site, "y");
  if (!y || *y > UINT16_MAX) return Fail{std::string("rival nest_site.y must fit u16")};
  if (auto species = check_species_id(string_member(rival, "species"), "rival species"); !species) {
    return Fail{species.error()};
  }
  const auto founding =
      read_founding(rival, "rival founding_mode must be claustral or established");
  if (!founding) return Fail{founding.error()};
  return sim::ColonySetup{static_cast<uint32_t>(*id), 1,        *seed, static_cast<uint16_t>(*x),
                          static_cast<uint16_t>(*y),  *founding};
}

// The tool's message for a refused start, one overload per kind, so a new kind cannot compile
// without its message.
struct ScenarioStartErrorText {
  std::string operator()(const sim::SetupError& e) const {
    return "scenario setup rejected: " + e.fmt();
  }
  std::string operator()(const app::WorldStartError::SharedSchedulerRequired&) const {
    return "scenario requires the shared ecosystem scheduler";
  }
  std::string operator()(const app::WorldStartError::NestPlacementUnresolved& e) const {
    return "nest placement " + std::to_string(e.site.x) + "," + std::to_string(e.site.y) +
           " is unresolved";
  }
  std::string operator()(const app::WorldStartError::PrimaryColonyMissing&) const {
    return "scenario primary colony is missing";
  }
};

}  // namespace

// std::visit picks the overload for the kind of error held; an unresolved site at 3,4 reads "nest
// placement 3,4 is unresolved".
std::string scenario_start_error_text(const app::WorldStartError& error) {
  return std::visit(ScenarioStartErrorText{}, error.detail);
}

Result<Unit, std::string> check_species_id(std::optional<std::string_view> text,
                                           std::string_view label) {
  // No species given passes; callers reach this through string_member, so null or a number passes
  // too.
  if (!text) return Unit{};
  // Both sides of the comparison are rewritten this way, so "a_b" and "a-b" match whichever
  // spelling the admitted list uses. Letter case still counts.
  const auto hyphenated = [](std::string_view id) {
    std::string out(id);
    for (char& ch : out) {
      if (ch == '_') ch = '-';
    }
    return out;
  };
  const std::string wanted = hyphenated(*text);
  const std::vector<std::string> admitted = admitted_species_ids();
  // Filled while searching, so it is complete only when no id matched, the one case in which it is
  // used. Ids appear in their own spelling, not the rewritten one.
  std::string listed;
  for (const std::string& id : admitted) {
    if (hyphenated(id) == wanted) return Unit{};
    if (!listed.empty()) listed += ", ";
    listed += id;
  }
  return Fail{std::string(label) + " must be one of the research-admitted profiles: " + listed};
}

// The clocks are read only for a Real world; a Sandbox setup depends on the arguments alone.
Result<sim::WorldSetup, std::string> parse_scenario_args(const Json& args,
                                                         const platform::Clocks& clocks) {
  sim::WorldSetup setup;
  const auto world_seed = unsigned_member(args, "world_seed");
  if (!world_seed) {
    return Fail{std::string("create_scenario requires a non-negative integer world_seed")};
  }
  setup.world_seed = *world_seed;

  if (auto species = check_species_id(string_member(args, "species"), "species"); !species) {
    return Fail{species.error()};
  }
  const auto founding = read_founding(args, "founding_mode must be claustral or established");
  if (!founding) return Fail{founding.error()};

  // An absent id, or one such as -3 that is not held as unsigned, leaves 1 in place, while an
  // explicit 0 is refused.
  uint32_t colony_id = 1;
  if (const auto id = unsigned_member(args, "colony_id")) {
    if (*id < 1 || *id > UINT32_MAX) {
      return Fail{std::string("colony_id must be in 1..=4294967295")};
    }
    colony_id = static_cast<uint32_t>(*id);
  }

  // Real is the default, also when mode is present but not a string.
  setup.mode = sim::WorldMode::Real;
  if (const auto mode = string_member(args, "mode")) {
    if (*mode == "sandbox") {
      setup.mode = sim::WorldMode::Sandbox;
    } else if (*mode != "real") {
      return Fail{std::string("mode must be real or sandbox")};
    }
  }

  if (setup.mode == sim::WorldMode::Real) {
    // Present at all, null included: a Real world's calendar is the local one.
    if (args.contains("start_tick")) {
      return Fail{std::string("Real mode records the local calendar; start_tick is Sandbox-only")};
    }
    setup.start_tick = app::real_start_tick(app::local_reading(clocks));
  } else {
    // In Sandbox a start_tick of the wrong type counts as absent and gives 0.
    setup.start_tick = unsigned_member(args, "start_tick").value_or(0);
  }

  // Without a colony_seed the world's seed serves both: world_seed 42 alone gives the primary
  // colony seed 42 as well. The two zeros stand where a rival carries its nest_site x and y; no
  // argument sets them.
  setup.primary = sim::ColonySetup{
      colony_id, 1, unsigned_member(args, "colony_seed").value_or(*world_seed), 0, 0, *founding};

  // Any number of rivals is read; the setup validation refuses more than the site holds.
  if (const auto rivals = args.find("rivals"); rivals != args.end() && rivals->is_array()) {
    // One bad rival refuses the whole scenario, and the rivals keep the order of the list. A
    // `rivals` value that is not an array is passed over as if absent.
    for (const Json& element : *rivals) {
      auto rival = read_rival(element);
      if (!rival) return Fail{rival.error()};
      setup.rivals.push_back(*rival);
    }
  }
  // These three are the same for each scenario made here; no argument changes them.
  setup.brood_pacing = sim::BroodPacing::Real;
  setup.landscape = std::nullopt;
  setup.map_size = sim::MapSize::Standard;
  return setup;
}

ToolResult create_scenario_tool(ServerState& state, const Json& args) {
  auto setup = parse_scenario_args(args, state.runner.clocks);
  if (!setup) return tool_error(setup.error());
  if (auto applied = state.apply_scenario(*setup); !applied) return tool_error(applied.error());
  // Set once the world has been applied and before the reply is built. If memory runs out while
  // building it, the client is then told that the call was carried out, rather than getting an
  // internal error that invites a second try.
  state.call_carried_out = true;
  return tool_success(colony_status_payload(state));
}

}  // namespace velmora::mcp
