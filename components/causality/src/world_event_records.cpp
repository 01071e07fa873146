/*
 * Turns simulation events into causal records. record_all_colony_events goes through the active
 * log and then the dormant ones, record_world_events picks out the events above a watermark, and
 * record_event fills a draft and moves it into the store through append_linked_record. The event
 * helpers each derive one part of that draft from the event alone. A watermark belongs with the
 * store it was counted for, since it alone decides which events are passed over.
 */
#include "world_event_records.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "change_records.h"
#include "command_subjects.h"

namespace velmora::causality {

namespace {

using sim::WorldEvent;
using sim::WorldEventKind;

constexpr size_t FIRST_NON_MILESTONE_KIND = 10;

// Outcomes of the kinds from StructuralCollapse on, in kind order; the kinds before are
// milestones.
constexpr std::array<CausalOutcome, 37> OUTCOME_FROM_COLLAPSE = {
    CausalOutcome::Collapse,
    CausalOutcome::QueenLayingPaused,
    CausalOutcome::QueenLayingResumed,
    CausalOutcome::ColonyMilestone,
    CausalOutcome::ColonyMilestone,
    CausalOutcome::ColonyMilestone,
    CausalOutcome::ColonyMilestone,
    CausalOutcome::ColonyMilestone,
    CausalOutcome::Eclosion,
    CausalOutcome::Death,
    CausalOutcome::PredatorArrival,
    CausalOutcome::PredatorDeparture,
    CausalOutcome::PredatorAttack,
    CausalOutcome::Death,
    CausalOutcome::PredatorKilled,
    CausalOutcome::ColonyExtinct,
    CausalOutcome::EcosystemExtinct,
    CausalOutcome::FoodSpoiled,
    CausalOutcome::WeatherChanged,
    CausalOutcome::WeatherChanged,
    CausalOutcome::WeatherChanged,
    CausalOutcome::WeatherChanged,
    CausalOutcome::WeatherChanged,
    CausalOutcome::WeatherChanged,
    CausalOutcome::SeasonChanged,
    CausalOutcome::SeasonChanged,
    CausalOutcome::SeasonChanged,
    CausalOutcome::SeasonChanged,
    CausalOutcome::GranaryFull,
    CausalOutcome::GranaryEmpty,
    CausalOutcome::Action,
    CausalOutcome::Action,
    CausalOutcome::Action,
    CausalOutcome::Action,
    CausalOutcome::Action,
    CausalOutcome::Death,
    CausalOutcome::Action,
};
// 10 milestone kinds and 37 table entries must make up all 47 kinds. This catches a change in the
// number of kinds but not in their order: swapping two kinds compiles and swaps their outcomes.
static_assert(FIRST_NON_MILESTONE_KIND + OUTCOME_FROM_COLLAPSE.size() ==
              sim::enum_count<WorldEventKind>);

CausalOutcome event_outcome(WorldEventKind kind) {
  const auto k = static_cast<size_t>(kind);
  // Returning here also keeps the subtraction below from wrapping: kind 9 stops here, kind 10
  // reads entry 0 (Collapse) and kind 19 reads entry 9 (Death).
  if (k < FIRST_NON_MILESTONE_KIND) return CausalOutcome::ColonyMilestone;
  return OUTCOME_FROM_COLLAPSE[k - FIRST_NON_MILESTONE_KIND];
}

// Only the food kinds listed have a stage of their own; a kind added to the enum falls to Observed
// with no compile error.
AuditStage event_stage(WorldEventKind kind) {
  switch (kind) {
    case WorldEventKind::FoodPlaced:
      return AuditStage::Started;
    case WorldEventKind::FoodHarvested:
    case WorldEventKind::FoodDelivered:
    case WorldEventKind::AmbientFoodCycle:
    case WorldEventKind::HoneydewProduced:
      return AuditStage::Completed;
    case WorldEventKind::FoodPlacementRejected:
      return AuditStage::Rejected;
    default:
      return AuditStage::Observed;
  }
}

// A rejected placement is matched by kind because no outcome in the table stands for a rejection.
// PredatorAttack is not among the grave outcomes and stays Information.
AuditSeverity event_severity(WorldEventKind kind, CausalOutcome outcome) {
  const bool grave = outcome == CausalOutcome::Death || outcome == CausalOutcome::Collapse ||
                     outcome == CausalOutcome::ColonyExtinct ||
                     outcome == CausalOutcome::EcosystemExtinct ||
                     kind == WorldEventKind::FoodPlacementRejected;
  return grave ? AuditSeverity::Warning : AuditSeverity::Information;
}

// Sentinel values mark an absent ant or predator, so the ant's ids and colony and the predator's
// id are read only after these tests.
bool names_ant(const WorldEvent& e) { return e.ant_role != sim::NO_ANT_ROLE; }
bool names_predator(const WorldEvent& e) { return e.predator_kind != sim::NO_PREDATOR; }

// The first entity present wins: ant, item, colony, then tile. An event with both an ant and an
// item is filed under the ant, and the item is found through event_related. A predator is never
// the subject.
SubjectRef event_subject(const WorldEvent& e) {
  if (names_ant(e)) return ant_subject(e.ant.row, e.ant.id);
  if (e.item) return {SubjectKind::Item, food_item_id(*e.item)};
  if (e.colony) return colony_subject(*e.colony);
  return tile_subject(e.x, e.y);
}

std::vector<SubjectRef> event_related(const WorldEvent& e) {
  std::vector<SubjectRef> related;
  // The ant's own colony takes the place of e.colony, so at most one colony is listed.
  if (names_ant(e)) {
    related.push_back(colony_subject(e.ant_colony));
  } else if (e.colony) {
    related.push_back(colony_subject(*e.colony));
  }
  // Added for every event, even when it repeats the subject: an event with no ant, item or colony
  // has its tile in both places.
  related.push_back(tile_subject(e.x, e.y));
  if (names_predator(e)) related.push_back({SubjectKind::Predator, e.predator_id});
  if (e.item) related.push_back({SubjectKind::Item, food_item_id(*e.item)});
  return related;
}

// "simulation." and the kind's name lower-cased, nothing inserted: simulation.predatorarrived.
std::string event_name(WorldEventKind kind) {
  std::string name = "simulation.";
  for (char c : sim::fmt_name(kind)) {
    name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return name;
}

std::vector<CausalFactor> event_factors(const WorldEvent& e) {
  std::vector<CausalFactor> factors;
  factors.push_back({"authored event " + std::string(sim::fmt_name(e.kind)), 1.0f, 1.0f, 1.0f});
  if (e.cause != sim::DeathCause::None) {
    factors.push_back({"cause " + std::string(sim::fmt_name(e.cause)), 1.0f, std::nullopt, 0.95f});
  }
  if (names_predator(e)) {
    std::string label = "predator ";
    label += sim::fmt_name(static_cast<sim::PredatorKind>(e.predator_kind));
    label += " #" + std::to_string(e.predator_id);
    factors.push_back({std::move(label), 1.0f, std::nullopt, 0.9f});
  }
  return factors;
}

// All ten facts are written whatever the kind, so a reader must look at the kind before giving
// amount, remaining or the rejection counts a meaning. The lambda widens each number to uint64_t,
// so they are all stored as one type.
std::vector<CausalFact> event_facts(const WorldEvent& e) {
  const auto u = [](uint64_t v) { return FactValue{v}; };
  return {
      {"simulation_event_id", u(e.seq)},
      {"x", u(e.x)},
      {"y", u(e.y)},
      {"cause", FactValue{std::string(sim::fmt_name(e.cause))}},
      {"amount", u(e.value)},
      {"remaining", u(e.value2)},
      {"attempts", u(e.extra[0])},
      {"rejected_no_ground", u(e.extra[1])},
      {"rejected_not_clinging", u(e.extra[2])},
      {"rejected_occupied", u(e.extra[3])},
  };
}

void record_event(CausalStore& store, const WorldEvent& e) {
  CausalRecordDraft draft;
  draft.tick = e.tick;
  draft.subject = event_subject(e);
  draft.outcome = event_outcome(e.kind);
  draft.factors = event_factors(e);
  draft.confidence = 1.0f;
  draft.related = event_related(e);
  draft.origins.push_back(CauseOrigin::subsystem(std::string(SIMULATION_ORIGIN)));
  draft.source = RecordSource::Simulation;
  draft.stage = event_stage(e.kind);
  // Reads draft.outcome, so it must come after the outcome is set.
  draft.severity = event_severity(e.kind, draft.outcome);
  draft.tier = RecordTier::Durable;
  draft.event_name = event_name(e.kind);
  draft.facts = event_facts(e);
  append_linked_record(store, std::move(draft));
}

}  // namespace

uint64_t record_world_events(CausalStore& store, const sim::EventLog& log, uint64_t watermark) {
  uint64_t highest = watermark;
  for (const WorldEvent& e : log) {
    // Compares with the watermark passed in, not with the running highest, so the log need not be
    // in sequence order: with watermark 5 and events 7 then 6, both are recorded and 7 is
    // returned.
    if (e.seq <= watermark) continue;
    record_event(store, e);
    if (e.seq > highest) highest = e.seq;
  }
  return highest;
}

void record_all_colony_events(CausalState& state, const sim::EventLog& active_log,
                              std::span<const DormantEventLog> dormant) {
  state.active_watermark =
      record_world_events(state.active_store, active_log, state.active_watermark);
  for (const DormantEventLog& colony : dormant) {
    // Skipped before the lookups below, so a colony without a log gets neither a store nor a
    // watermark entry.
    if (colony.log == nullptr) continue;
    // Held by reference so that the result is written back for the next call. A new colony starts
    // from 0, so its first event needs a sequence of at least 1 to be recorded.
    uint64_t& watermark = state.dormant_watermarks[colony.colony_id];
    CausalStore& store = state.dormant_stores[colony.colony_id];
    watermark = record_world_events(store, *colony.log, watermark);
  }
}

}  // namespace velmora::causality
