#include "session_tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "causal_store.h"
#include "change_records.h"
#include "field_window.h"
#include "long_tests.h"
#include "runner_fixtures.h"
#include "support/allocation_counter.h"

namespace velmora::app {
namespace {

using causality::CausalRecord;
using records::CommandOutcome;
using records::WorldCommand;

WorldCommand rate(uint8_t code) { return {WorldCommand::SetTimeRate{code}}; }

const CausalRecord* last_named(const Runner& r, const std::string& name) {
  const auto& durable = r.causal.active_store.durable();
  for (auto it = durable.rbegin(); it != durable.rend(); ++it) {
    if (it->event_name == name) return &*it;
  }
  return nullptr;
}

TEST(RateGate, StepsOfSixCallsAtEveryRate) {
  const struct {
    const char* what;
    TimeRate rate;
    std::vector<bool> steps;
  } cases[] = {
      {"0x", RATE_PAUSED, {false, false, false, false, false, false}},
      {"0.5x", RATE_HALF, {false, true, false, true, false, true}},
      {"1x", RATE_1X, {true, true, true, true, true, true}},
      {"2x", RATE_2X, {true, true, true, true, true, true}},
      {"4x", RATE_4X, {true, true, true, true, true, true}},
      {"8x", RATE_8X, {true, true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TimeRate rate = c.rate;
    std::vector<bool> steps;
    for (size_t i = 0; i < c.steps.size(); ++i) steps.push_back(pass_rate_gate(rate));
    EXPECT_EQ(steps, c.steps);
  }
}

// The gate runs after the queue is drained, so the call that applies a rate already counts.
TEST(TickActive, RateAppliedInACallGatesThatCall) {
  Runner r = Runner::new_default(7, fixed_clocks());
  const uint64_t t0 = r.world.site.tick;
  ASSERT_EQ(r.submit_command(queued(rate(0), 1)).code, CommandOutcome::Applied);
  ASSERT_EQ(r.submit_command(queued(overlay(records::OverlayField::Oxygen), 2)).code,
            CommandOutcome::Applied);
  tick_active(r, true, false, true);
  EXPECT_EQ(r.world.site.tick, t0);
  EXPECT_EQ(r.snapshot_generation, 1u);
  EXPECT_EQ(r.frame()->generation, 1u);
  EXPECT_EQ(r.active_overlay, records::OverlayField::Oxygen);
  ASSERT_EQ(r.notices.size(), 2u);
  EXPECT_EQ(r.notices[0].message, "simulation paused");
  EXPECT_TRUE(r.command_queue.empty());
  EXPECT_EQ(r.step_timings.simulation, Duration{});
  EXPECT_LE(r.step_timings.command_apply, r.step_timings.total);
  EXPECT_LE(r.step_timings.snapshot_build, r.step_timings.total);

  r.submit_command(queued(rate(255), 3));
  tick_active(r, true, false, true);
  EXPECT_EQ(r.world.site.tick, t0);
  tick_active(r, true, false, true);
  EXPECT_EQ(r.world.site.tick, t0 + 1);
  EXPECT_TRUE(r.notices.empty());
  tick_active(r, true, false, true);
  EXPECT_EQ(r.world.site.tick, t0 + 1);
  EXPECT_EQ(r.snapshot_generation, 4u);

  // The records of an applied command name its request as their cause.
  const CausalRecord* applied = last_named(r, "command.set_time_rate.applied");
  const CausalRecord* requested = last_named(r, "command.set_time_rate.requested");
  ASSERT_TRUE(applied && requested);
  EXPECT_EQ(applied->causes, std::vector<uint64_t>{requested->seq});
  EXPECT_TRUE(r.command_record_ids.empty());
}

// An advance ignores the rate and builds only its last frame in full; the frames before take
// every layer of the frame they follow.
TEST(TickActive, AdvanceAtZeroRateMovesEveryTickAndBuildsTheLastFrameInFull) {
  Runner r = Runner::new_default(7, fixed_clocks());
  r.time_rate = RATE_PAUSED;
  const uint64_t t0 = r.world.site.tick;
  const auto first = r.frame();
  for (int call = 1; call <= 3; ++call) {
    SCOPED_TRACE(call);
    tick_active(r, call == 3, true, true);
    EXPECT_EQ(r.world.site.tick, t0 + static_cast<uint64_t>(call));
    const auto frame = r.frame();
    EXPECT_EQ(frame->tick, r.world.site.tick);
    bool all_shared = frame->tiles == first->tiles && frame->flooded == first->flooded;
    for (auto layer : records::FRAME_FLOAT_LAYERS) all_shared &= (*frame).*layer == (*first).*layer;
    EXPECT_EQ(all_shared, call != 3);
  }
  EXPECT_EQ(r.time_rate, RATE_PAUSED);
}

TEST(TickActive, ReplayRefusalIsNotApplied) {
  Runner r = Runner::new_default(7, fixed_clocks());
  // A log restored with a later sequence than the terminal's next one.
  r.replay_log.commands.push_back(queued(overlay(records::OverlayField::Moisture), 50));
  r.submit_command(queued(overlay(records::OverlayField::Oxygen), 10));
  tick_active(r, true, false, false);
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_EQ(r.notices[0], (records::CommandReceipt{"replay command sequence is not increasing", 10,
                                                   CommandOutcome::RejectedSequence}));
  EXPECT_EQ(r.active_overlay, records::OverlayField::None);
  EXPECT_EQ(r.replay_log.commands.size(), 1u);
  const CausalRecord* rejected = last_named(r, "command.set_overlay.rejected");
  ASSERT_TRUE(rejected);
  ASSERT_EQ(rejected->facts.size(), 5u);
  EXPECT_EQ(rejected->facts[2].value, causality::FactValue(std::string("RejectedSequence")));
  EXPECT_EQ(rejected->facts[4].key, "replay_failure");
  EXPECT_EQ(rejected->facts[4].value,
            causality::FactValue(std::string("SequenceNotIncreasing { previous: 50, next: 10 }")));
  EXPECT_EQ(rejected->stage, causality::AuditStage::Rejected);
  ASSERT_EQ(rejected->factors.size(), 1u);
  EXPECT_EQ(rejected->factors[0].value, 0.0f);
  // The frame shows the refusal among its events.
  const auto events = records::rows(r.frame()->events);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().id, 10u | records::NOTICE_ID_BIT);
  EXPECT_EQ(events.back().category, records::EventCategory::CommandRejected);
}

TEST(TickActive, ChartSamplesAtMultiplesOf600StepOrNot) {
  Runner r = Runner::new_default(7, fixed_clocks());
  r.world.site.tick = 599;
  r.world.site.clock.tick = 599;
  const struct {
    const char* what;
    bool advance;
    TimeRate rate;
    uint64_t tick;
    size_t samples;
  } calls[] = {
      {"a step onto 600", true, RATE_1X, 600, 1},
      {"paused at 600", true, RATE_PAUSED, 600, 2},
      {"no advance at 600", false, RATE_1X, 600, 3},
      {"a step onto 601", true, RATE_1X, 601, 3},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.what);
    r.time_rate = c.rate;
    tick_active(r, true, false, c.advance);
    EXPECT_EQ(r.world.site.tick, c.tick);
    EXPECT_EQ(r.chart_history.hours.size(), c.samples);
  }
  EXPECT_EQ(r.chart_history.hours[1].tick, 600u);
}

TEST(TickActive, FoodHintsOfTheLastStepAreRecordedAgainWithoutAStep) {
  Runner r = Runner::new_default(7, fixed_clocks());
  ASSERT_GE(r.world.ants.size(), 3u);
  const sim::AntHandle giver = r.world.ants.handle[1];
  const sim::AntHandle receiver = r.world.ants.handle[2];
  r.world.food_memory_transfers.push_back({giver, receiver, {30, 7}, 120});
  for (int call = 0; call < 2; ++call) tick_active(r, true, false, false);
  size_t records = 0;
  for (const CausalRecord& rec : r.causal.active_store.durable()) {
    records += rec.event_name == "simulation.ant.food_hint_transferred";
  }
  EXPECT_EQ(records, 2u);
  const CausalRecord* hint = last_named(r, "simulation.ant.food_hint_transferred");
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->subject, causality::ant_subject(receiver.row, receiver.id));
  EXPECT_EQ(hint->outcome, causality::CausalOutcome::Recruitment);
  ASSERT_EQ(hint->factors.size(), 3u);
  EXPECT_EQ(hint->factors[0].label,
            "food memory from " + std::to_string(giver.id) + ":" + std::to_string(giver.row));
  EXPECT_EQ(hint->factors[0].value, 120.0f);
  EXPECT_EQ(hint->facts[0].value, causality::FactValue(uint64_t{120}));
  EXPECT_FALSE(hint->wall_clock_ms);
}

TEST(TickActive, SharedSiteBuildsAPlaceholderOnlyWithoutASpare) {
  auto built = Runner::from_setup(sandbox_setup(), fixed_clocks());
  ASSERT_TRUE(built.has_value());
  Runner& r = *built;
  r.spare_world.reset();
  const uint64_t t0 = r.world.site.tick;
  for (int call = 0; call < 2; ++call) tick_active(r, true, false, true);
  EXPECT_EQ(r.world.site.tick, t0 + 2);
  EXPECT_EQ(r.world.colony_id, 1u);
  EXPECT_TRUE(r.spare_world);
  ASSERT_EQ(r.backend_log.size(), 1u);
  EXPECT_EQ(r.backend_log[0].message, "backend.ecosystem.placeholder_rebuilt");
  EXPECT_EQ(r.backend_log[0].details[0].value, causality::FactValue(std::string("tick_active")));
  // Every colony's events are recorded, each in its own store.
  EXPECT_EQ(r.causal.dormant_stores.count(RIVAL_ID), 1u);
}

// A call that changes nothing (no step, no command, no tip passed on) rebuilds the frame from
// buffers of the frames before and records nothing, so it allocates nothing; with a dormant
// colony beside the active one, whose views and roster are rebuilt too.
TEST(TickActive, CallThatChangesNothingAllocatesNothing) {
  const struct {
    const char* what;
    bool full_frame;
  } cases[] = {{"layers taken over", false}, {"full frame", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Runner r = shared_runner();
    ASSERT_TRUE(r.ecosystem);
    ASSERT_FALSE(r.ecosystem->dormant_colonies.empty());
    for (int call = 0; call < 3; ++call) tick_active(r, c.full_frame, true, true);
    ASSERT_NE(r.world.site.tick % 600, 0u);  // no chart sample is due
    r.world.food_memory_transfers.clear();
    // Two calls settle the buffers: each build takes back those of the frame before last.
    for (int call = 0; call < 2; ++call) tick_active(r, c.full_frame, false, false);
    const uint64_t next_seq = r.causal.active_store.next_seq();
    const std::shared_ptr<const records::FrameSnapshot> before = r.frame();
    {
      const test::AllocationCounter counter;
      tick_active(r, c.full_frame, false, false);
      EXPECT_EQ(counter.bytes(), 0u);
    }
    EXPECT_EQ(r.causal.active_store.next_seq(), next_seq);
    EXPECT_NE(r.frame(), before);
    EXPECT_EQ(records::rows(r.frame()->ants).size(), records::rows(before->ants).size());
  }
}

// The frames of a call before its last carry exact values only in what the observers and the
// chart samples read, and refill buffers whose other fields went stale. A call of many ticks
// must record and chart what as many one-tick calls do, and end on the very frame they end on,
// also when ants left rows that others moved into and new rows appeared before the last tick, and
// when a command's notice showed only in a frame before the last.
TEST(TickActive, FramesBeforeACallsLastReadAsWholeFramesAndTheLastIsWhole) {
  const auto start = [] {
    sim::WorldSetup setup = sandbox_setup();
    setup.start_tick = 1'190;  // a chart sample and an hour turn at 1,200
    return std::move(*Runner::from_setup(setup, fixed_clocks()));
  };
  Runner whole = start();
  Runner partial = start();
  ASSERT_TRUE(whole.ecosystem && !whole.ecosystem->dormant_colonies.empty());
  const int ticks = 16;
  for (int t = 1; t <= ticks; ++t) {
    for (Runner* r : {&whole, &partial}) {
      sim::AntStore& ants = r->world.ants;
      if (t == 4) ants.despawn(ants.handle[1]);  // the last ant moves into row 1
      if (t == 9) {
        ants.spawn(ants.position[0].x, ants.position[0].y, sim::AntRole::Forager,
                   sim::BehaviourState::Wander, 3, 50'000, {.boldness = 0.25f, .colony = 1});
      }
      if (t == 2) r->submit_command(queued(overlay(records::OverlayField::Oxygen), 1));
      tick_active(*r, r == &whole || t == ticks, false, true);
    }
  }
  ASSERT_EQ(whole.world.site.tick, 1'206u);
  const records::FrameSnapshot& whole_frame = *whole.frame();
  const records::FrameSnapshot& partial_frame = *partial.frame();
  EXPECT_TRUE(
      std::ranges::equal(records::rows(partial_frame.events), records::rows(whole_frame.events)));
  EXPECT_TRUE(std::ranges::equal(records::rows(partial_frame.recent_tile_edits),
                                 records::rows(whole_frame.recent_tile_edits)));
  EXPECT_EQ(partial_frame.nest_moisture, whole_frame.nest_moisture);
  EXPECT_EQ(partial_frame.nest_water_tiles, whole_frame.nest_water_tiles);
  EXPECT_EQ(partial.world.state_hash(), whole.world.state_hash());
  EXPECT_EQ(causality::encode_causal_store(partial.causal.active_store),
            causality::encode_causal_store(whole.causal.active_store));
  ASSERT_EQ(partial.chart_history.hours.size(), whole.chart_history.hours.size());
  EXPECT_EQ(partial.chart_history.hours.samples(), whole.chart_history.hours.samples());

  const auto views = [](const Runner& r) {
    std::vector<records::AntView> out(records::rows(r.frame()->ants).begin(),
                                      records::rows(r.frame()->ants).end());
    for (records::AntView& v : out) {
      EXPECT_TRUE(v.species && *v.species == records::FRAME_SPECIES);
      v.species = nullptr;
    }
    return out;
  };
  const std::vector<records::AntView> expected = views(whole);
  const std::vector<records::AntView> seen = views(partial);
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(seen[i] == expected[i]);
  }
}

// A frame whose layers were taken over is observed against the grids its windows would be cut
// from: every tile must read the value the window holds, also on a grid cut short mid-row or
// at a row's start, where the window ends early.
TEST(TickActive, ActivityRecordsQuoteTheGridsAsTheWindowsCutFromThem) {
  constexpr uint16_t W = 10;
  constexpr uint16_t H = 8;
  const struct {
    const char* what;
    size_t grid_cells;
  } cases[] = {
      {"whole grid", sim::GRID_CELLS},
      {"cut inside the habitat's row 5", sim::tile_index(6, 5)},
      {"cut at the start of row 5", sim::tile_index(0, 5)},
      {"cut past the habitat's width in row 5", sim::tile_index(W + 3, 5)},
  };
  // Ants that turn to ventilating and to hygiene on tiles before, inside and after the cut.
  const sim::TilePos tiles[] = {{0, 0}, {9, 4}, {5, 5}, {6, 5}, {9, 5}, {0, 6}, {9, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<float>> grids(4);
    for (size_t g = 0; g < grids.size(); ++g) {
      grids[g].resize(c.grid_cells);
      for (size_t i = 0; i < c.grid_cells; ++i) {
        grids[g][i] = static_cast<float>(i % 997) * 0.001f + static_cast<float>(g);
      }
    }
    records::FrameSnapshot before;
    records::FrameSnapshot after;
    for (records::FrameSnapshot* f : {&before, &after}) {
      f->width = W;
      f->height = H;
      f->tile_size_px = 8;
    }
    const auto window = [&](size_t g) {
      return std::make_shared<const std::vector<float>>(copy_field_window<float>(grids[g], W, H));
    };
    after.oxygen = window(0);
    after.carbon_dioxide = window(1);
    after.organic_load = window(2);
    after.microbial_pressure = window(3);
    std::vector<records::AntView> calm;
    std::vector<records::AntView> busy;
    uint32_t index = 0;
    for (const sim::TilePos t : tiles) {
      for (const sim::Activity now : {sim::Activity::Ventilate, sim::Activity::Hygiene}) {
        records::AntView a;
        a.id = {index++, 1};
        a.colony_id = 1;
        a.position_px = {static_cast<float>(t.x) * 8.0f + 1.0f,
                         static_cast<float>(t.y) * 8.0f + 1.0f};
        a.activity = sim::Activity::Wander;
        calm.push_back(a);
        a.activity = now;
        busy.push_back(a);
      }
    }
    before.ants = std::make_shared<const std::vector<records::AntView>>(calm);
    after.ants = std::make_shared<const std::vector<records::AntView>>(busy);

    const causality::ActivityFields from_grids{grids[0], grids[1], grids[2], grids[3],
                                               sim::MAP_WIDTH};
    std::vector<std::vector<uint8_t>> stores;
    for (const bool use_grids : {false, true}) {
      causality::ChangeBaselines baselines;
      causality::CausalStore store;
      causality::fill_change_baselines(baselines, before);
      causality::observe_activity_changes(
          baselines, store, after,
          use_grids ? from_grids : causality::frame_activity_fields(after));
      EXPECT_EQ(store.durable().size(), busy.size());
      stores.push_back(causality::encode_causal_store(store));
    }
    EXPECT_EQ(stores[0], stores[1]);
  }
}

// Same setup, same commands, same world: on a site of its own and on a shared one.
TEST(TickActive, SameSetupAndCommandsGiveTheSameDigest) {
  const int ticks = velmora::test::long_test_size(120, 20);
  const auto run = [&](bool shared) {
    Runner r = shared ? std::move(*Runner::from_setup(sandbox_setup(), fixed_clocks()))
                      : Runner::new_default(7, fixed_clocks());
    uint64_t sequence = 0;
    for (int t = 0; t < ticks; ++t) {
      if (t == 3) r.submit_command(queued(rate(2), ++sequence));
      if (t == 5) {
        r.submit_command(queued({WorldCommand::SetWeather{sim::Weather::Rain}}, ++sequence));
        r.submit_command(
            queued({WorldCommand::PlaceFood{{r.world.nest_entrance.x, 7}, true}}, ++sequence));
      }
      tick_active(r, t % 2 == 0, false, true);
    }
    std::vector<uint64_t> digest = {r.world.state_hash(), r.world.site.tick,
                                    r.causal.active_store.next_seq()};
    if (r.ecosystem) {
      for (const sim::Colony& c : r.ecosystem->dormant_colonies) {
        digest.push_back(c.ants.size());
        digest.push_back(c.granary);
        digest.push_back(c.events.size());
      }
    }
    return digest;
  };
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared site" : "own site");
    EXPECT_EQ(run(shared), run(shared));
  }
}

}  // namespace
}  // namespace velmora::app
