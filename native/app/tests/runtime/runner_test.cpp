/*
 * Builds runners from a default world, a setup or an existing world, and checks the state each
 * starts with, how commands are admitted, and how the backend log and the spare world are kept.
 * Submitting a command only queues it and writes a causal record; the world and the overlay stay
 * as they were until a tick applies the queue. Backend entries go both to a bounded log and to the
 * active colony's causal store, so the tests read the two side by side. Clocks are stopped, which
 * lets wall times be compared exactly.
 */
#include "runner.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "causal_store.h"
#include "change_records.h"
#include "ecosystem/construction.h"
#include "runner_fixtures.h"
#include "scenario_context.h"

namespace velmora::app {
namespace {

using causality::AuditSeverity;
using causality::AuditStage;
using causality::CausalRecord;
using records::CommandOutcome;
using records::QueuedWorldCommand;
using records::WorldCommand;

// A default runner has no scenario, ecosystem or spare world, and its replay log starts without a
// prologue: the seed and schema stand in the log itself. A runner built from a setup differs in
// all of these but the schema, which is checked only here.
TEST(Runner, NewDefaultStartsAtItsFirstFrame) {
  const Runner r = Runner::new_default(7, fixed_clocks());
  EXPECT_EQ(r.snapshot_generation, 0u);
  EXPECT_EQ(r.active_colony_id, 1u);
  EXPECT_EQ(r.causal.active_colony_id, 1u);
  EXPECT_EQ(r.next_colony_id, 2u);
  EXPECT_EQ(r.time_rate, (TimeRate{1, 1, 0}));
  EXPECT_EQ(r.active_overlay, records::OverlayField::None);
  EXPECT_TRUE(r.replay_log.commands.empty());
  EXPECT_EQ(r.replay_log.schema, 1u);
  EXPECT_EQ(r.replay_log.seed, 7u);
  EXPECT_FALSE(r.spare_world);
  EXPECT_FALSE(r.scenario);
  EXPECT_FALSE(r.ecosystem);
  EXPECT_FALSE(r.last_sequence);
  EXPECT_TRUE(r.causal_store_intact);
  EXPECT_EQ(r.step_timings, StepTimings{});
  const auto frame = r.frame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->generation, 0u);
  EXPECT_EQ(records::rows(frame->ants).size(), r.world.ants.size());
  // Every ant of the first frame is already known to the observers.
  EXPECT_EQ(causality::known_ants(r.causal.baselines, causality::AntFacet::Activity),
            r.world.ants.size());
  EXPECT_EQ(r.causal.baselines.brood.size(), records::rows(frame->brood).size());
  // Filling the baselines from the first frame must not count as a change, so the store is still
  // empty.
  EXPECT_EQ(r.causal.active_store.record_count(), 0u);
}

// Each sequence is compared with the last accepted one, not with a set of used ones. Gaps are
// allowed, as from 3 to 7, but 5 is refused after 7 although it was never used.
TEST(Runner, SubmissionQueuesStrictlyIncreasingSequencesOnly) {
  Runner r = Runner::new_default(7, fixed_clocks());
  // Taken before the first submission and compared after the last, to show that queueing leaves
  // the world untouched.
  const uint64_t digest = r.world.state_hash();
  const struct {
    uint64_t sequence;
    const char* message;
    CommandOutcome code;
    const char* event;
  } cases[] = {
      {1, "queued for next simulation tick", CommandOutcome::Applied,
       "command.set_overlay.requested"},
      {2, "queued for next simulation tick", CommandOutcome::Applied,
       "command.set_overlay.requested"},
      {2, "command sequence must strictly increase", CommandOutcome::RejectedSequence,
       "command.set_overlay.rejected_sequence"},
      {3, "queued for next simulation tick", CommandOutcome::Applied,
       "command.set_overlay.requested"},
      {7, "queued for next simulation tick", CommandOutcome::Applied,
       "command.set_overlay.requested"},
      {5, "command sequence must strictly increase", CommandOutcome::RejectedSequence,
       "command.set_overlay.rejected_sequence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "sequence " << c.sequence);
    const auto receipt =
        r.submit_command(queued(overlay(records::OverlayField::Oxygen), c.sequence));
    EXPECT_EQ(receipt.message, c.message);
    EXPECT_EQ(receipt.sequence, c.sequence);
    EXPECT_EQ(receipt.code, c.code);
    // Refused submissions are recorded as well, so the newest record belongs to the command just
    // submitted in both branches.
    const CausalRecord& last = r.causal.active_store.durable().back();
    EXPECT_EQ(last.event_name, c.event);
    EXPECT_EQ(last.wall_clock_ms, FIXED_UNIX_MS);
    if (c.code == CommandOutcome::Applied) {
      EXPECT_EQ(last.stage, AuditStage::Requested);
      // The request's record id is kept under the command's sequence, so that the records written
      // when the command is applied can name the request as their cause.
      EXPECT_EQ(r.command_record_ids.at(c.sequence), last.seq);
    } else {
      EXPECT_EQ(last.stage, AuditStage::Rejected);
      EXPECT_EQ(last.severity, AuditSeverity::Warning);
      ASSERT_EQ(last.facts.size(), 1u);
      EXPECT_EQ(last.facts[0].value,
                causality::FactValue(std::string("command sequence must strictly increase")));
    }
  }
  // Four of the six were accepted: 1, 2, 3 and 7. The refused 5 must not pull the last sequence
  // back.
  EXPECT_EQ(r.command_queue.size(), 4u);
  EXPECT_EQ(r.last_sequence, 7u);
  EXPECT_EQ(r.world.state_hash(), digest);
  EXPECT_EQ(r.active_overlay, records::OverlayField::None);
}

// This refusal comes before the sequence is taken and before anything is recorded. Sequence 4
// therefore stays free, and the store stays empty, whereas a refused sequence leaves a Warning
// record.
TEST(Runner, ReplayPrologueIsNeverAdmitted) {
  Runner r = Runner::new_default(7, fixed_clocks());
  const auto receipt =
      r.submit_command(queued(WorldCommand{WorldCommand::ReplayScenario{{1, 2, 3}}}, 4));
  EXPECT_EQ(receipt.message, "replay scenario context is internal metadata");
  EXPECT_EQ(receipt.code, CommandOutcome::Unsupported);
  EXPECT_EQ(receipt.sequence, 4u);
  EXPECT_TRUE(r.command_queue.empty());
  EXPECT_FALSE(r.last_sequence);
  EXPECT_EQ(r.causal.active_store.record_count(), 0u);
}

TEST(Runner, FromSetupNextColonyIdAndPrologue) {
  const struct {
    uint32_t primary_id;
    uint32_t next;
  } cases[] = {{1, 2}, {4'294'967'295u, 4'294'967'295u}, {9, 10}};
  // The next id is one above the primary's. At the largest 32-bit value it stays there instead of
  // wrapping to 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.primary_id);
    sim::WorldSetup setup = sandbox_setup();
    setup.primary.colony_id = c.primary_id;
    auto r = Runner::from_setup(setup, fixed_clocks());
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->next_colony_id, c.next);
    EXPECT_EQ(r->active_colony_id, c.primary_id);
    EXPECT_EQ(r->causal.active_colony_id, c.primary_id);
    EXPECT_EQ(r->world.colony_id, c.primary_id);
    // The log must open with the prologue alone. It takes sequence 0, and append wants rising
    // sequences, so commands logged after it start at 1 or higher.
    ASSERT_EQ(r->replay_log.commands.size(), 1u);
    const QueuedWorldCommand& prologue = r->replay_log.commands[0];
    EXPECT_EQ(prologue.sequence, 0u);
    EXPECT_EQ(prologue.origin, 3u);
    EXPECT_EQ(prologue.issued_at_tick, setup.start_tick);
    EXPECT_EQ(prologue.command, scenario_prologue_command(setup).command);
    EXPECT_EQ(r->replay_log.seed, setup.world_seed);
    EXPECT_TRUE(r->spare_world);
    ASSERT_TRUE(r->ecosystem);
    // The setup's single rival becomes the single dormant colony, while the primary is the
    // runner's active world.
    EXPECT_EQ(r->ecosystem->dormant_colonies.size(), 1u);
    EXPECT_EQ(r->colony_seeds,
              (std::map<uint32_t, uint64_t>{{c.primary_id, 10}, {RIVAL_ID, RIVAL_SEED}}));
    EXPECT_EQ(r->scenario, setup);
  }
}

TEST(Runner, FromSetupCalendar) {
  // 2026-03-01 17:30:00 at +05:30 is 12:00:00 UTC.
  const int64_t day = sim::days_from_civil(2026, 3, 1);
  platform::LocalTime local{2026, 3, 1, 17, 30, 0, day * 86'400 + 12 * 3'600};
  const struct {
    const char* what;
    sim::WorldMode mode;
  } cases[] = {{"Sandbox keeps the built calendar", sim::WorldMode::Sandbox},
               {"Real runs on the local clock", sim::WorldMode::Real}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::WorldSetup setup = sandbox_setup();
    setup.mode = c.mode;
    auto built = sim::build_ecosystem_from_setup(setup);
    ASSERT_TRUE(built.has_value());
    // Built from the same setup without a runner, as the reference for the calendar that Sandbox
    // must keep.
    const sim::SimClock as_built = built->site.clock;

    // Both modes get the same local clock, so the Sandbox case also shows that a local time on
    // offer is not used there.
    auto r = Runner::from_setup(setup, fixed_clocks(local));
    ASSERT_TRUE(r.has_value());
    const sim::SimClock& clock = r->world.site.clock;
    if (c.mode == sim::WorldMode::Sandbox) {
      EXPECT_EQ(clock.mode, as_built.mode);
      EXPECT_EQ(clock.start_epoch, as_built.start_epoch);
      EXPECT_EQ(clock.tick, as_built.tick);
      EXPECT_TRUE(r->sandbox_permitted());
    } else {
      EXPECT_EQ(clock.mode, sim::ClockMode::Real);
      // The start epoch counts local seconds, not UTC: 17:30 is 63,000 seconds into the day, where
      // the UTC instant would be 43,200.
      EXPECT_EQ(clock.start_epoch, day * 86'400 + 17 * 3'600 + 30 * 60);
      EXPECT_EQ(clock.start_tick, static_cast<int64_t>(setup.start_tick));
      // Moving to the local clock sets the calendar but keeps the tick count of the setup.
      EXPECT_EQ(clock.tick, setup.start_tick);
      // The offset is local time less UTC: 17:30 less 12:00 is 5.5 hours, or 330 minutes.
      EXPECT_EQ(clock.utc_offset_minutes, 330);
      EXPECT_EQ(clock.southern, 0);
      EXPECT_FALSE(r->sandbox_permitted());
    }
  }
}

TEST(Runner, FromSetupFailureCodes) {
  sim::WorldSetup duplicate_id = sandbox_setup();
  duplicate_id.rivals[0].colony_id = duplicate_id.primary.colony_id;
  // The expected error comes from validating the same setup, so the test holds whatever code
  // validation gives a duplicate id. from_setup must pass that error on inside a WorldStartError.
  const auto expected = duplicate_id.validate();
  ASSERT_FALSE(expected.has_value());
  const auto r = Runner::from_setup(duplicate_id, fixed_clocks());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code(), expected.error().code());
  EXPECT_EQ(r.error(), WorldStartError{expected.error()});
}

TEST(Runner, PlaceholderIsLoggedOnlyWhenBuilt) {
  // A runner made from a bare world holds no spare, so the first take has to build a placeholder
  // and log it.
  Runner r = Runner::from_world(sim::default_world(11, 1), fixed_clocks());
  sim::World spare = r.take_spare_world("tick_active");
  ASSERT_EQ(r.backend_log.size(), 1u);
  const BackendLogEntry& entry = r.backend_log.front();
  EXPECT_EQ(entry.message, "backend.ecosystem.placeholder_rebuilt");
  EXPECT_EQ(entry.stage, AuditStage::Completed);
  EXPECT_EQ(entry.severity, AuditSeverity::Warning);
  ASSERT_EQ(entry.details.size(), 2u);
  EXPECT_EQ(entry.details[0].key, "operation");
  // The caller's operation name goes into the entry, which tells a reader of the log who found the
  // spare missing.
  EXPECT_EQ(entry.details[0].value, causality::FactValue(std::string("tick_active")));
  EXPECT_EQ(entry.details[1].key, "seed");
  EXPECT_EQ(entry.details[1].value, causality::FactValue(uint64_t{11}));
  EXPECT_EQ(spare.colony_id, 1u);
  EXPECT_EQ(spare.nest_entrance, PLACEHOLDER_NEST);
  EXPECT_EQ(spare.site.seed, 11u);

  // With the spare handed back, the next take moves it out without building or logging. The slot
  // is empty again afterwards, so a caller that wants to avoid a rebuild must return what it took.
  r.spare_world = std::move(spare);
  const sim::World again = r.take_spare_world("create_colony");
  EXPECT_EQ(r.backend_log.size(), 1u);
  EXPECT_FALSE(r.spare_world);
  EXPECT_EQ(again.nest_entrance, PLACEHOLDER_NEST);
}

TEST(Runner, BackendLogDropsItsOldestButKeepsEveryRecord) {
  Runner r = Runner::new_default(7, fixed_clocks());
  // One entry more than the log holds. Index 0 is dropped, so the front is index 1 and the dropped
  // count is 1.
  for (size_t i = 0; i < BACKEND_LOG_MAX + 1; ++i) {
    r.log_backend("backend.save.requested", AuditStage::Requested, AuditSeverity::Information,
                  {{"index", uint64_t{i}}});
  }
  EXPECT_EQ(r.backend_log.size(), BACKEND_LOG_MAX);
  EXPECT_EQ(r.backend_log_dropped, 1u);
  EXPECT_EQ(r.backend_log.front().details[0].value, causality::FactValue(uint64_t{1}));
  // The bound applies to the backend log alone; the causal store still has the record of the
  // dropped entry.
  ASSERT_EQ(r.causal.active_store.record_count(), BACKEND_LOG_MAX + 1);
  const CausalRecord& last = r.causal.active_store.durable().back();
  EXPECT_EQ(last.event_name, "backend.save.requested");
  EXPECT_EQ(last.subject, causality::colony_subject(1));
  EXPECT_EQ(last.outcome, causality::CausalOutcome::BackendOperation);
  EXPECT_EQ(last.source, causality::RecordSource::Backend);
  EXPECT_EQ(last.wall_clock_ms, FIXED_UNIX_MS);
  // Each entry follows from the colony's previous record.
  ASSERT_EQ(last.causes.size(), 1u);
  // Nothing else writes to this store during the loop, so the previous record is the one numbered
  // just below.
  EXPECT_EQ(last.causes[0], last.seq - 1);
}

}  // namespace
}  // namespace velmora::app
