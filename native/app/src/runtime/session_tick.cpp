/*
 * Advances a session by one call: queued commands are drained, the world may step, events are
 * recorded, and a new frame is built, compared with the baselines and published. The order
 * matters, since the frame must show what the commands and the step did, and its changes must be
 * recorded before readers can load it. Commands are drained and a frame is published even when no
 * step is taken, so a paused session still responds. Phase times are gathered in a local record
 * and stored at the end.
 */
#include "session_tick.h"

#include <string>
#include <utility>

#include "change_records.h"
#include "command_subjects.h"
#include "numeric.h"
#include "world_commands.h"
#include "world_event_records.h"

namespace velmora::app {

using causality::AuditSeverity;
using causality::AuditStage;
using causality::CausalOutcome;
using causality::CausalRecordDraft;
using causality::CauseOrigin;
using Clock = platform::MonotonicClock;

namespace {

Duration since(Clock::time_point start, Clock::time_point end) {
  return Duration::from(end - start);
}

// Replays the command into the log and applies it, then records how it ended.
records::CommandReceipt drain_one(Runner& r, const records::QueuedWorldCommand& command) {
  // The subjects are resolved before the command runs, against the colony that is active at that
  // moment.
  causality::CommandSubjects subjects =
      causality::command_subjects(command.command, r.active_colony_id);
  std::optional<std::string> replay_failure;
  records::CommandReceipt receipt;
  // The log comes before the world: a command the log refuses is not applied, so a replay does not
  // lack a command that changed the session. The refusal still gets a receipt and a record.
  if (auto appended = r.replay_log.append(command); !appended) {
    receipt = replay_refusal_receipt(appended.error(), command.sequence);
    replay_failure = appended.error().debug_text();
  } else {
    receipt = apply_world_command(r, command);
  }

  const bool applied = receipt.code == records::CommandOutcome::Applied;
  CausalRecordDraft draft =
      command_record_draft(r, command, std::move(subjects), applied ? "applied" : "rejected",
                           applied, AuditStage::Applied);
  // The record of the request is the cause; without one, the subject's latest record is.
  if (auto it = r.command_record_ids.find(command.sequence); it != r.command_record_ids.end()) {
    draft.causes.push_back(it->second);
    // Erased once used, so the map keeps only requests whose commands have not been drained.
    r.command_record_ids.erase(it);
  }
  draft.factors.push_back({"command result", applied ? 1.0f : 0.0f, 1.0f, 1.0f});
  draft.facts.push_back({"sequence", uint64_t{command.sequence}});
  draft.facts.push_back({"issued_at_tick", uint64_t{command.issued_at_tick}});
  draft.facts.push_back({"result_code", std::string(records::fmt_name(receipt.code))});
  draft.facts.push_back({"result", receipt.message});
  if (replay_failure) draft.facts.push_back({"replay_failure", std::move(*replay_failure)});
  causality::append_linked_record(r.causal.active_store, std::move(draft));
  return receipt;
}

// One world tick: alone on its site the World steps itself; on a shared site the ecosystem
// steps every colony while the spare World holds the active slot.
void step_world(Runner& r) {
  if (!r.ecosystem) {
    r.world.tick(true, true);
    return;
  }
  r.lend_active_world("tick_active", [&r](sim::World active) {
    return sim::Ecosystem::advance(*r.ecosystem, std::move(active));
  });
}

// The food tips passed between ants in the last step. The list is refilled only by a step, so
// a call without one records the same tips again.
void record_food_hints(Runner& r) {
  const sim::World& w = r.world;
  for (const sim::FoodMemoryTransfer& t : w.food_memory_transfers) {
    CausalRecordDraft draft;
    draft.tick = w.site.tick;
    draft.subject = causality::ant_subject(t.receiver.row, t.receiver.id);
    draft.related = {causality::tile_subject(t.tile.x, t.tile.y),
                     causality::colony_subject(r.active_colony_id)};
    draft.origins.push_back(CauseOrigin::subsystem(std::string(causality::SIMULATION_ORIGIN)));
    draft.event_name = "simulation.ant.food_hint_transferred";
    draft.facts.push_back({"remaining_ticks", uint64_t{t.freshness}});
    const auto ticks_left = static_cast<float>(t.freshness);
    draft.factors.push_back(
        {"food memory from " + std::to_string(t.giver.id) + ":" + std::to_string(t.giver.row),
         ticks_left, 1.0f, 1.0f});
    draft.factors.push_back({"food target x", static_cast<float>(t.tile.x), std::nullopt, 0.2f});
    draft.factors.push_back({"food target y", static_cast<float>(t.tile.y), std::nullopt, 0.2f});
    draft.source = causality::RecordSource::Simulation;
    draft.stage = AuditStage::Completed;
    draft.severity = AuditSeverity::Information;
    draft.outcome = CausalOutcome::Recruitment;
    draft.confidence = 1.0f;
    causality::append_linked_record(r.causal.active_store, std::move(draft));
  }
}

}  // namespace

void record_every_colony_event(Runner& r) {
  // The list holds pointers into the dormant colonies' own event logs, not copies, so it is
  // rebuilt on each call and must not be relied on after those colonies change.
  r.dormant_event_logs.clear();
  if (r.ecosystem) {
    for (const sim::Colony& c : r.ecosystem->dormant_colonies) {
      r.dormant_event_logs.push_back({c.colony_id, &c.events});
    }
  }
  causality::record_all_colony_events(r.causal, r.world.events, r.dormant_event_logs);
}

void observe_frame_changes(Runner& r, const records::FrameSnapshot& frame,
                           const causality::ActivityFields& fields) {
  causality::observe_all_changes(r.causal.baselines, r.causal.active_store, frame, fields);
}

// At increment 1 and divisor 2 the accumulator goes to 1 (no step), then 2 (step, remainder 0), so
// every second call steps. With 3 and 4 it runs 3, 6, 5, 4 before each remainder is taken, giving
// three steps in four calls. An increment of 0 with divisor 1 stays at 0 and does not pass. A
// divisor of 0 passes each time, and the remainder is skipped to avoid dividing by zero.
bool pass_rate_gate(TimeRate& rate) {
  rate.accumulator = static_cast<uint8_t>(rate.accumulator + rate.increment);
  if (rate.accumulator < rate.divisor) return false;
  if (rate.divisor != 0) rate.accumulator = static_cast<uint8_t>(rate.accumulator % rate.divisor);
  return true;
}

void tick_active(Runner& r, bool full_frame, bool ignore_rate, bool advance) {
  const auto started = Clock::now();
  StepTimings timings;
  r.notices.clear();
  while (!r.command_queue.empty()) {
    // The command is taken off the queue before it runs, so if applying it throws, it is not left
    // there to be run twice.
    const records::QueuedWorldCommand command = std::move(r.command_queue.front());
    r.command_queue.pop_front();
    r.notices.push_back(drain_one(r, command));
  }
  auto mark = Clock::now();
  timings.command_apply = since(started, mark);

  // The gate is asked last because asking it moves the accumulator. A call that does not advance,
  // or that ignores the rate, leaves the accumulated fraction as it was.
  if (advance && (ignore_rate || pass_rate_gate(r.time_rate))) {
    step_world(r);
    const auto stepped = Clock::now();
    timings.simulation = since(mark, stepped);
    mark = stepped;
  }

  record_food_hints(r);
  record_every_colony_event(r);
  auto next = Clock::now();
  timings.event_record = since(mark, next);
  mark = next;

  // Held until the function returns, so the old frame outlives both the build that compares
  // against it and the swap that replaces it in the slot. It is null if nothing was published yet,
  // which forces a whole frame.
  const std::shared_ptr<const records::FrameSnapshot> previous = r.snapshot_slot.load();
  // The grids stand in for windows only where a window row is a prefix of a grid row.
  const bool changes_only = !full_frame && previous && r.world.map_width <= sim::MAP_WIDTH;
  auto frame = build_next_frame(
      r, r.notices,
      changes_only ? FrameBasis::changes_only(*previous) : FrameBasis::whole(previous.get()));
  next = Clock::now();
  timings.snapshot_build = since(mark, next);

  if (r.world.site.tick % CHART_SAMPLE_TICKS == 0) r.chart_history.push(sample_charts(*frame));

  // The mark is taken again so that chart sampling is charged to no phase and shows only in the
  // total.
  mark = Clock::now();
  const sim::FieldGrids& grids = r.world.site.fields;
  // For a changes-only frame the activity fields are read straight from the site's grids, whose
  // rows are MAP_WIDTH apart; a whole frame supplies its own.
  observe_frame_changes(
      r, *frame,
      changes_only
          ? causality::ActivityFields{grids.oxygen, grids.carbon_dioxide, grids.organic_load,
                                      grids.microbial_pressure, sim::MAP_WIDTH}
          : causality::frame_activity_fields(*frame));
  next = Clock::now();
  timings.activity_record = since(mark, next);
  mark = next;

  // Counted before publishing, because the frame pointer is moved into the slot and is null
  // afterwards.
  timings.snapshot_entities = records::rows(frame->ants).size() +
                              records::rows(frame->brood).size() +
                              records::rows(frame->items).size();
  r.snapshot_slot.publish(std::move(frame));
  next = Clock::now();
  timings.publication = since(mark, next);

  timings.causal_records =
      r.causal.active_store.archived_count() + r.causal.active_store.durable().size();
  timings.total = since(started, Clock::now());
  // Stored in one go at the end, so a tick that throws leaves the timings of the last completed
  // one.
  r.step_timings = timings;
}

}  // namespace velmora::app
