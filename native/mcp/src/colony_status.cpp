/*
 * Turns the live runner and one published frame into the colony's JSON records.
 * colony_status_payload takes the frame from the snapshot slot, or an empty one before the first
 * is published, and hands it to the overload that fills the record. That overload takes counts,
 * health and classes from the frame, but the colonies, hash and overlay from the runner as it
 * stands. Smaller helpers each convert one part.
 */
#include "colony_status.h"

#include <cmath>
#include <map>
#include <string>

#include "ant_health.h"
#include "class_labels.h"
#include "json_object.h"
#include "snapshot/session_codec.h"

namespace velmora::mcp {

Json f32_json(float value) {
  // JSON has no number for NaN or infinity. A finite float widens exactly, so 0.1f is shown as
  // about 0.10000000149, the value the float really holds.
  if (!std::isfinite(value)) return nullptr;
  return static_cast<double>(value);
}

namespace {

Json optional_f32_json(const std::optional<float>& value) {
  return value ? f32_json(*value) : Json(nullptr);
}

Json counts_json(const std::map<std::string_view, uint64_t>& counts) {
  Json out = Json::object();
  for (const auto& [label, n] : counts) out[std::string(label)] = n;
  return out;
}

// A runner without a scenario is told apart from a scenario in sandbox mode; any scenario mode but
// Sandbox reads as "real".
std::string_view world_mode(const app::Runner& runner) {
  if (!runner.scenario) return "legacy-sandbox";
  return runner.scenario->mode == sim::WorldMode::Sandbox ? "sandbox" : "real";
}

}  // namespace

// snapshot_payload lists its predators through this too, so a changed member shows in both
// answers.
Json predator_json(const records::PredatorRow& p) {
  return json_object({{"ageTicks", p.age_ticks},
                      {"hp", p.hp},
                      {"id", p.id},
                      {"kind", std::string(sim::fmt_name(p.kind))},
                      {"position", json_object({{"x", p.tile.x}, {"y", p.tile.y}})}});
}

Json HealthSummary::to_json() const {
  return json_object({{"highBioburden", high_bioburden},
                      {"impaired", impaired},
                      {"mean", optional_f32_json(mean)},
                      {"meanBioburden", optional_f32_json(mean_bioburden)},
                      {"minimum", optional_f32_json(minimum)}});
}

HealthSummary summarise_health(std::span<const records::AntView> ants) {
  const records::AntHealthTally tally = records::tally_ant_health(ants);
  HealthSummary out;
  out.impaired = tally.impaired;
  out.high_bioburden = tally.high_bioburden;
  // Without ants there is nothing to average or compare: the three optionals stay empty and
  // to_json writes them as null, while both counts are already set.
  if (tally.ants == 0) return out;
  out.mean = tally.mean_health();
  out.mean_bioburden = tally.mean_bioburden();
  out.minimum = tally.minimum;
  return out;
}

// Three separate tallies keep the groups apart: two nurses and one alate larva give Nurse 2 under
// ants, Alate larva 1 under brood and an empty object under items. The keys are views of string
// literals, so they stay valid while the maps are in use.
Json class_counts_json(const records::FrameSnapshot& frame) {
  std::map<std::string_view, uint64_t> ants;
  std::map<std::string_view, uint64_t> brood;
  std::map<std::string_view, uint64_t> items;
  for (const auto& a : records::rows(frame.ants)) ++ants[ant_class_label(a.ant_class)];
  for (const auto& b : records::rows(frame.brood)) ++brood[brood_class_label(b.stage, b.alate)];
  for (const auto& i : records::rows(frame.items)) ++items[item_class_label(i.kind)];
  return json_object(
      {{"ants", counts_json(ants)}, {"brood", counts_json(brood)}, {"items", counts_json(items)}});
}

Json colony_list_json(const app::ColonySummary& row) {
  return json_object(
      {{"active", row.active},
       {"founderLineage", row.founder_lineage ? Json(*row.founder_lineage) : Json(nullptr)},
       {"id", row.id},
       {"introduced", row.introduced},
       {"label", row.label},
       {"seed", row.seed}});
}

Json colonies_payload(const app::Runner& runner) {
  Json rows = Json::array();
  for (const app::ColonySummary& row : runner.colony_summaries()) {
    rows.push_back(colony_list_json(row));
  }
  return json_object({{"activeColonyId", runner.active_colony_id},
                      {"colonies", std::move(rows)},
                      {"mode", "shared-ecosystem"}});
}

uint64_t live_state_hash(const app::Runner& runner) {
  if (runner.ecosystem) return sim::ecosystem_state_hash(*runner.ecosystem, runner.world);
  return runner.world.state_hash();
}

Json colony_status_payload(const ServerState& state) {
  // One load: every frame member describes the same frame, however old.
  const auto held = state.runner.snapshot_slot.load();
  // Used until a first frame is published. Otherwise held shares ownership of the frame until this
  // call returns, so the reference passed on stays valid even if a newer frame replaces it in the
  // slot.
  static const records::FrameSnapshot EMPTY_FRAME;
  return colony_status_payload(state, held ? *held : EMPTY_FRAME);
}

Json colony_status_payload(const ServerState& state, const records::FrameSnapshot& frame) {
  const app::Runner& runner = state.runner;

  Json colonies = Json::array();
  for (const app::ColonySummary& row : runner.colony_summaries()) {
    colonies.push_back(colony_list_json(row));
  }
  Json predators = Json::array();
  for (const auto& p : records::rows(frame.predators)) {
    predators.push_back(predator_json(p));
  }

  Json out = Json::object();
  out["seed"] = state.seed;
  out["worldMode"] = world_mode(runner);
  out["timeControlsAllowed"] = runner.sandbox_permitted();
  out["activeColonyId"] = runner.active_colony_id;
  out["colonies"] = std::move(colonies);
  out["tick"] = frame.tick;
  out["revision"] = frame.generation;
  // Taken from the live runner, so with an older frame it can be newer than tick. As text, all 64
  // bits survive a client that reads numbers as doubles, where 9007199254740993 would become
  // 9007199254740992.
  out["stateHash"] = std::to_string(live_state_hash(runner));
  out["season"] = sim::fmt_name(frame.season);
  out["dayOfYear"] = frame.day_of_year;
  out["hourOfDay"] = frame.hour_of_day;
  out["year"] = frame.year;
  out["biome"] = sim::fmt_name(frame.landscape);
  out["colonyId"] = frame.colony_id;
  // A frame without a species gives an empty string here, not null.
  out["species"] = frame.species ? *frame.species : std::string();
  out["speciesProfileVersion"] = frame.species_profile_version;
  out["weather"] = sim::fmt_name(frame.weather);
  out["population"] = frame.population;
  out["ants"] = records::rows(frame.ants).size();
  out["predators"] = std::move(predators);
  out["brood"] = records::rows(frame.brood).size();
  out["items"] = records::rows(frame.items).size();
  out["granary"] = frame.granary;
  out["observationPoints"] = frame.observation_points;
  out["foodGathered"] = frame.food_gathered;
  out["deaths"] = frame.deaths;
  out["queenReproductiveCondition"] = f32_json(frame.queen_reproductive_condition);
  out["health"] = summarise_health(records::rows(frame.ants)).to_json();
  out["classes"] = class_counts_json(frame);
  out["overlay"] = records::fmt_name(runner.active_overlay);
  return out;
}

}  // namespace velmora::mcp
