/*
 * Builds sessions from a World, a seed or a setup, and handles what reaches them between ticks.
 * Every builder starts from a bare runner and publishes a first frame whose contents fill the
 * change baselines; the replay log and, for a setup, the dormant colonies and scenario are added
 * after that. Submitted commands are checked, recorded and queued for the tick to drain. Command
 * and backend records both go to the active causal store, so the active colony id kept there must
 * match the runner's.
 */
#include "runner.h"

#include <algorithm>
#include <atomic>
#include <type_traits>

#include "change_records.h"
#include "command_subjects.h"
#include "ecosystem/construction.h"
#include "ecosystem/founding.h"
#include "fatal.h"
#include "load_time.h"
#include "numeric.h"
#include "scenario_context.h"
#include "session_tick.h"
#include "setup/terrain.h"

namespace velmora::app {

using causality::AuditSeverity;
using causality::AuditStage;
using causality::CausalFact;
using causality::CausalOutcome;
using causality::CausalRecordDraft;
using causality::CauseOrigin;

// Zero and negative spans both give the zero Duration, so the unsigned cast cannot wrap. For
// example, 1,500,000,000 ns becomes 1 second and 500,000,000 nanoseconds.
Duration Duration::from(std::chrono::nanoseconds d) {
  if (d.count() <= 0) return {};
  const auto ns = static_cast<uint64_t>(d.count());
  return {ns / 1'000'000'000, static_cast<uint32_t>(ns % 1'000'000'000)};
}

sim::World placeholder_world(uint64_t seed) {
  const sim::TilePos sites[] = {PLACEHOLDER_NEST};
  sim::SharedSite site =
      sim::SharedSite::create(seed, sim::generate_terrain(seed, sites, std::nullopt));
  return sim::found_colony_world(std::move(site), PLACEHOLDER_NEST.x, PLACEHOLDER_NEST.y, seed, 0,
                                 1, sim::MAP_WIDTH, sim::MAP_HEIGHT);
}

namespace {

std::shared_ptr<const records::FrameSnapshot> build_frame_of_generation(
    Runner& r, uint64_t generation, std::span<const records::CommandReceipt> notices,
    FrameBasis basis) {
  r.snapshot_generation = generation;
  return share_frame(build_frame_snapshot(r.world, r.ecosystem ? &*r.ecosystem : nullptr,
                                          generation, notices, basis, r.frame_scratch),
                     r.frame_scratch);
}

// The baselines are moved first and the frame is published last, because publishing gives the
// pointer away. If recording the changes throws, readers still get the old frame.
void publish_with_baselines(Runner& r, std::shared_ptr<const records::FrameSnapshot> frame,
                            FrameBaselines baselines) {
  switch (baselines) {
    case FrameBaselines::Observe:
      observe_frame_changes(r, *frame, causality::frame_activity_fields(*frame));
      break;
    case FrameBaselines::Reset:
      causality::reset_change_baselines(r.causal.baselines, *frame);
      break;
    case FrameBaselines::Fill:
      causality::fill_change_baselines(r.causal.baselines, *frame);
      break;
  }
  r.snapshot_slot.publish(std::move(frame));
}

}  // namespace

std::shared_ptr<const records::FrameSnapshot> build_next_frame(
    Runner& r, std::span<const records::CommandReceipt> notices, FrameBasis basis) {
  return build_frame_of_generation(r, sat_inc(r.snapshot_generation), notices, basis);
}

void publish_fresh_frame(Runner& r, FrameBaselines baselines, bool compare_previous) {
  // This reference keeps the replaced frame alive while the new one is built against a raw pointer
  // to it.
  const std::shared_ptr<const records::FrameSnapshot> previous =
      compare_previous ? r.snapshot_slot.load() : nullptr;
  publish_with_baselines(r, build_next_frame(r, {}, FrameBasis::whole(previous.get())), baselines);
}

std::map<uint32_t, uint64_t> colony_seeds_of(const sim::WorldSetup& setup) {
  std::map<uint32_t, uint64_t> seeds;
  seeds[setup.primary.colony_id] = setup.primary.colony_seed;
  for (const sim::ColonySetup& rival : setup.rivals) seeds[rival.colony_id] = rival.colony_seed;
  return seeds;
}

// A World lent to an operation and handed back moves without taking memory, so that nothing of a
// session is lost while an exception unwinds through the lending.
static_assert(std::is_nothrow_move_constructible_v<sim::World>);
static_assert(std::is_nothrow_move_assignable_v<sim::World>);

uint64_t next_session_serial() noexcept {
  // fetch_add returns the value before the addition, so the first serial is 1. Relaxed order is
  // enough because only the number's uniqueness matters.
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

Runner Runner::holding(sim::World world, platform::Clocks clocks) {
  Runner r;
  r.world = std::move(world);
  r.clocks = std::move(clocks);
  r.causal.active_colony_id = r.active_colony_id;
  return r;
}

Runner Runner::from_world(sim::World world, platform::Clocks clocks) {
  Runner r = holding(std::move(world), std::move(clocks));
  // Generation 0 is passed directly, since build_next_frame would number the first frame 1.
  publish_with_baselines(r, build_frame_of_generation(r, 0, {}, FrameBasis::whole()),
                         FrameBaselines::Fill);
  return r;
}

Runner Runner::new_default(uint64_t seed, platform::Clocks clocks) {
  Runner r = from_world(sim::default_world(seed, 1), std::move(clocks));
  r.replay_log = ReplayLog{};
  r.replay_log.seed = seed;
  r.replay_log.schema = REPLAY_SCHEMA;
  return r;
}

namespace {

// A Real calendar runs on the local wall clock, read once: the civil fields counted as if they
// were UTC give the start epoch, and their distance from the instant gives the zone's offset.
void anchor_to_local_time(sim::SimClock& clock, const platform::Clocks& clocks) {
  const platform::LocalTime now = local_reading(clocks);
  const int64_t offset = utc_offset_seconds(now);
  clock.start_epoch = now.unix_seconds + offset;
  clock.start_tick = static_cast<int64_t>(clock.tick);
  clock.mode = sim::ClockMode::Real;
  // Only whole minutes are kept: 5,400 seconds become 90, and any seconds beyond a minute are
  // dropped.
  clock.utc_offset_minutes = static_cast<int32_t>(offset / 60);
  clock.southern = 0;
}

}  // namespace

// Builds the whole site, splits off the primary colony, then wraps its World in a runner. Both
// steps that can return an error come before the runner exists, so a failure hands back nothing
// but the error.
Result<Runner, WorldStartError> Runner::from_setup(const sim::WorldSetup& setup,
                                                   platform::Clocks clocks) {
  auto built = sim::build_ecosystem_from_setup(setup);
  if (!built) {
    const sim::BuildError& e = built.error();
    if (const auto* refused = std::get_if<sim::BuildError::NestSiteRefused>(&e.detail)) {
      return Fail{WorldStartError{WorldStartError::NestPlacementUnresolved{refused->site}}};
    }
    // The build's only other kind of failure is the validation's finding.
    static_assert(std::variant_size_v<decltype(sim::BuildError::detail)> == 2);
    return Fail{WorldStartError{*std::get_if<sim::SetupError>(&e.detail)}};
  }
  auto taken = sim::Ecosystem::take_colony(std::move(*built), setup.primary.colony_id);
  if (!taken) return Fail{WorldStartError{WorldStartError::PrimaryColonyMissing{}}};

  Runner r = from_world(std::move(taken->world), std::move(clocks));
  if (setup.mode == sim::WorldMode::Real) anchor_to_local_time(r.world.site.clock, r.clocks);
  // Made now so that the first shared tick finds a spare World and need not build one and log a
  // warning.
  r.spare_world = placeholder_world(setup.world_seed);
  r.ecosystem = std::move(taken->session);
  r.colony_seeds = colony_seeds_of(setup);

  r.replay_log = ReplayLog{};
  r.replay_log.seed = setup.world_seed;
  // A refusal here goes to fatal and not to WorldStartError, because a setup that has already
  // built a world is expected to give an acceptable entry.
  if (!r.replay_log.append(scenario_prologue_command(setup))) {
    fatal("scenario replay prologue is valid and bounded");
  }

  r.active_colony_id = setup.primary.colony_id;
  r.causal.active_colony_id = r.active_colony_id;
  // Primary id 1 gives 2 and primary id 5 gives 6, while id 0 still gives 2. The largest id
  // saturates instead of wrapping.
  r.next_colony_id = std::max<uint32_t>(2, sat_inc(setup.primary.colony_id));
  r.scenario = setup;
  return r;
}

bool Runner::sandbox_permitted() const {
  return !scenario || scenario->mode == sim::WorldMode::Sandbox;
}

records::CommandReceipt Runner::submit_command(records::QueuedWorldCommand command) {
  using records::CommandOutcome;
  // Refused before anything else, so this path uses up no sequence and writes no record.
  if (command.command.kind() == records::WorldCommandKind::ReplayScenario) {
    return {"replay scenario context is internal metadata", command.sequence,
            CommandOutcome::Unsupported};
  }
  causality::CommandSubjects subjects =
      causality::command_subjects(command.command, active_colony_id);
  // The first command may carry any sequence, 0 included. After 5, another 5 or a 4 is refused but
  // 9 is accepted, as gaps are allowed.
  const bool accepted = !last_sequence || command.sequence > *last_sequence;

  CausalRecordDraft draft = command_record_draft(*this, command, std::move(subjects),
                                                 accepted ? "requested" : "rejected_sequence",
                                                 accepted, AuditStage::Requested);
  if (accepted) {
    draft.facts.push_back({"issued_at_tick", command.issued_at_tick});
  } else {
    draft.facts.push_back({"reason", std::string("command sequence must strictly increase")});
  }
  // Refused commands are recorded too. For an accepted one, the returned number is kept in
  // command_record_ids so that the tick can name this record as the cause of the result.
  const uint64_t record = causality::append_linked_record(causal.active_store, std::move(draft));

  if (!accepted) {
    return {"command sequence must strictly increase", command.sequence,
            CommandOutcome::RejectedSequence};
  }
  last_sequence = command.sequence;
  command_record_ids[command.sequence] = record;
  const uint64_t sequence = command.sequence;
  command_queue.push_back(std::move(command));
  // Applied here means only that the command was queued; its real result is the receipt a tick
  // puts in notices.
  return {"queued for next simulation tick", sequence, CommandOutcome::Applied};
}

CausalRecordDraft command_record_draft(const Runner& r, const records::QueuedWorldCommand& command,
                                       causality::CommandSubjects subjects, std::string_view step,
                                       bool proceeds, AuditStage stage) {
  CausalRecordDraft draft;
  draft.tick = r.world.site.tick;
  draft.subject = subjects.subject;
  draft.related = std::move(subjects.related);
  draft.event_name =
      "command." + std::string(operation_name(command.command.kind())) + "." + std::string(step);
  draft.origins.push_back(CauseOrigin::command(command.sequence));
  draft.source = record_source_of_origin(command.origin);
  // A command that does not proceed is Rejected whatever stage the caller passed, so drain_one can
  // pass Applied for both endings.
  draft.stage = proceeds ? stage : AuditStage::Rejected;
  draft.severity = proceeds ? AuditSeverity::Information : AuditSeverity::Warning;
  draft.outcome = proceeds ? CausalOutcome::CommandApplied : CausalOutcome::CommandRejected;
  draft.confidence = 1.0f;
  draft.wall_clock_ms = r.clocks.unix_time_ms();
  return draft;
}

sim::World Runner::take_spare_world(std::string_view operation) {
  if (spare_world) {
    sim::World spare = std::move(*spare_world);
    // Moving out leaves the optional engaged around a moved-from World. Without the reset, the
    // next call would take that for a usable spare.
    spare_world.reset();
    return spare;
  }
  // lend_active_world calls this before it swaps, so world is still the real colony and supplies
  // the seed and the log entry's tick.
  const uint64_t seed = world.site.seed;
  log_backend("backend.ecosystem.placeholder_rebuilt", AuditStage::Completed,
              AuditSeverity::Warning,
              {{"operation", std::string(operation)}, {"seed", uint64_t{seed}}});
  return placeholder_world(seed);
}

void Runner::log_backend(std::string_view message, AuditStage stage, AuditSeverity severity,
                         std::vector<CausalFact> details) {
  // The details are copied because the causal record below takes them by move. The entry lists
  // severity before stage, the reverse of the parameters.
  backend_log.push_back({std::string(message), details, world.site.tick, severity, stage});
  // With 2,048 entries held, one more drops the oldest and raises the drop count by 1. The causal
  // records are not trimmed here.
  while (backend_log.size() > BACKEND_LOG_MAX) {
    backend_log.pop_front();
    backend_log_dropped = sat_inc(backend_log_dropped);
  }
  CausalRecordDraft draft;
  draft.tick = world.site.tick;
  draft.subject = causality::colony_subject(active_colony_id);
  draft.outcome = CausalOutcome::BackendOperation;
  draft.confidence = 1.0f;
  draft.origins.push_back(CauseOrigin::subsystem("backend"));
  draft.source = causality::RecordSource::Backend;
  draft.stage = stage;
  draft.severity = severity;
  draft.event_name = std::string(message);
  draft.facts = std::move(details);
  draft.wall_clock_ms = clocks.unix_time_ms();
  causality::append_linked_record(causal.active_store, std::move(draft));
}

}  // namespace velmora::app
