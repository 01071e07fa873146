/*
 * Drives the setup commands through a terminal fixture and checks both the reply and the pending
 * setup they leave behind. A fresh terminal has no pending setup: showing or refusing keeps it
 * that way, while the first accepted change starts from the defaults and stores the result. Later
 * commands edit that stored setup, so scripts run on one fixture and their order matters, whereas
 * independent cases get a fixture each. A change that would make the setup invalid is refused as a
 * whole and the pending one stays as it was. The seed, removal and own-forms tests call the
 * functions directly.
 */
#include "setup_command.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "command_parser.h"
#include "front_door_fixture.h"
#include "real_start_tick.h"
#include "terminal_handlers.h"

namespace velmora::app {
namespace {

using records::ReplySeverity;
using records::TerminalOutcome;

constexpr const char* CHANGE_REJECTED = "Setup change rejected";
constexpr const char* PACING_LOCKED =
    "Real mode locks biological and calendar pacing; Sandbox is required to change it";
constexpr const char* TIME_LOCKED =
    "Real mode records the local calendar and does not permit a player-authored start time";

// Runs the steps on one fixture, so each step sees what the earlier ones stored. The typed line
// doubles as the trace label, which names the failing step. Setup commands answer at once, hence
// the check that nothing was queued.
void run_script(FrontDoorFixture& f, std::span<const ExpectedReply> script) {
  for (const ExpectedReply& step : script) {
    SCOPED_TRACE(step.line);
    const TerminalOutcome out = f.run(step.line);
    expect_reply(out.reply, step);
    EXPECT_FALSE(out.queued);
  }
}

// Keeps the stored order, so comparing the result checks the position of each rival as well as its
// id.
std::vector<uint32_t> rival_ids(const sim::WorldSetup& setup) {
  std::vector<uint32_t> ids;
  for (const sim::ColonySetup& r : setup.rivals) ids.push_back(r.colony_id);
  return ids;
}

// The defaults are worked out for display alone. Storing them here would matter later, because a
// pending Real setup locks pacing and start time while an absent one does not.
TEST(SetupCommand, ShowOnAFreshStateShowsTheDefaultsAndStoresNothing) {
  FrontDoorFixture f;
  const TerminalOutcome out = f.run("setup show");
  EXPECT_EQ(out.reply.title, "Current setup");
  EXPECT_EQ(out.reply.severity, ReplySeverity::Informational);
  EXPECT_EQ(out.reply.canonical, "setup show");
  EXPECT_EQ(out.reply.body,
            "Mode: Real (clock, calendar, weather and speed locked)\n"
            "World seed: 6216458755581821185\n"
            "Primary: Black garden ant at (376,40)\n"
            "Founding: Established\n"
            "Rivals: none\n"
            "Brood pace: Evidence-qualified pace near 25 deg C (about 16 hr 34 min before care, "
            "winter and local climate effects)\n"
            "Start: Invented: first dawn of spring (tick 0)\n"
            "Landscape: Seed-derived: Woodland edge\n"
            "Map: Standard (554x312 tiles)\n"
            "Weather: natural and player-locked");
  EXPECT_FALSE(f.terminal.pending_setup);
}

// Follows ids and indices apart: replies to an add give the id, which starts at 2, while remove
// and move take a position that starts at 0. The add at 110 is refused for being 10 tiles from the
// rival at 100, where 27 are needed, and it uses up no id, so the next rival is 3. After the move
// to 180, a move of index 0 to 170 fails by the same rule. Species names are case-sensitive,
// unlike the setting keys.
TEST(SetupCommand, RivalEditsAnswerInOrder) {
  FrontDoorFixture f;
  const ExpectedReply script[] = {
      {"setup rival list", "Rival colonies", "0 rivals", ReplySeverity::Informational, nullptr},
      {"setup rival add lasius-niger 100,40", "Rival added", "Rival 2: lasius-niger at (100,40)",
       ReplySeverity::Success, nullptr},
      {"setup rival add lasius-niger 110,40", "Invalid rival setup",
       "Nest sites (100, 40) and (110, 40) are too close together. Please keep at least 27 "
       "horizontal tiles between colony centres.",
       ReplySeverity::Error, nullptr},
      {"setup rival remove 5", "Invalid rival index", "Index 5 out of bounds", ReplySeverity::Error,
       nullptr},
      {"setup species Lasius-Niger", "Species unavailable",
       "'Lasius-Niger' is not available. Only 'lasius-niger' is currently admitted.",
       ReplySeverity::Error, nullptr},
      {"setup rival add Lasius-Niger 300,40", "Species unavailable",
       "'Lasius-Niger' is not available. Only 'lasius-niger' is currently admitted.",
       ReplySeverity::Error, nullptr},
      // The older colony form is a rival of the setup, and says so in its canonical text.
      {"colony add lasius-niger 140,40", "Rival added", "Rival 3: lasius-niger at (140,40)",
       ReplySeverity::Success, "setup rival add lasius-niger 140,40"},
      {"setup rival list", "Rival colonies",
       "0 Black garden ant at (100,40)\n1 Black garden ant at (140,40)",
       ReplySeverity::Informational, nullptr},
      {"setup rival move 1 180,40", "Rival site changed", "Rival at index 1 moved to (180,40)",
       ReplySeverity::Success, nullptr},
      {"setup rival move 0 170,40", "Invalid rival setup",
       "Nest sites (170, 40) and (180, 40) are too close together. Please keep at least 27 "
       "horizontal tiles between colony centres.",
       ReplySeverity::Error, nullptr},
      {"setup rival move 2 300,40", "Invalid rival index", "Index 2 out of bounds",
       ReplySeverity::Error, nullptr},
      {"setup species lasius-niger", "Species set",
       "Primary colony set to lasius-niger. Lasius niger is the selectable species in v0.1.",
       ReplySeverity::Success, nullptr},
  };
  run_script(f, script);
  ASSERT_TRUE(f.terminal.pending_setup);
  const auto& rivals = f.terminal.pending_setup->rivals;
  ASSERT_EQ(rivals.size(), 2u);
  // Ids 2 and 3 in order: the refused adds left neither an entry nor a hole in the numbering.
  EXPECT_EQ(rival_ids(*f.terminal.pending_setup), (std::vector<uint32_t>{2, 3}));
  // Still 100, because the refused move to 170 was not applied; the other rival keeps its accepted
  // move from 140 to 180.
  EXPECT_EQ(rivals[0].nest_x, 100);
  EXPECT_EQ(rivals[1].nest_x, 180);
}

// A refusal must not store the defaults it was checked against, or a mistyped first command would
// leave a pending setup behind.
TEST(SetupCommand, RefusalsOnAFreshStateLeaveNothingPending) {
  const ExpectedReply cases[] = {
      {"setup rival remove 0", "Invalid rival index", "Index 0 out of bounds", ReplySeverity::Error,
       nullptr},
      {"setup rival move 0 100,40", "Invalid rival index", "Index 0 out of bounds",
       ReplySeverity::Error, nullptr},
      {"setup species formica", "Species unavailable",
       "'formica' is not available. Only 'lasius-niger' is currently admitted.",
       ReplySeverity::Error, nullptr},
      {"setup nest 5,40", CHANGE_REJECTED,
       "Nest site (5, 40) cannot fit an accessible starter nest. Please choose a clear site at "
       "depth 40, away from the pond and the map edge.",
       ReplySeverity::Error, nullptr},
  };
  for (const ExpectedReply& c : cases) {
    SCOPED_TRACE(c.line);
    // A new fixture for each case, so one that wrongly stored a setup cannot affect the next.
    FrontDoorFixture f;
    expect_reply(f.run(c.line).reply, c);
    EXPECT_FALSE(f.terminal.pending_setup);
  }
}

TEST(SetupCommand, RivalIdsTakeTheSmallestFreeIdAndAFifthRivalIsRefused) {
  FrontDoorFixture f;
  // The first three adds get ids 2, 3 and 4. Removing index 0 frees id 2, and the add at 180 takes
  // it again. Sites are 40 tiles apart, well over the 27 required, so spacing plays no part.
  for (const char* line :
       {"setup rival add lasius-niger 60,40", "setup rival add lasius-niger 100,40",
        "setup rival add lasius-niger 140,40", "setup rival remove 0",
        "setup rival add lasius-niger 180,40"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(f.run(line).reply.severity, ReplySeverity::Success);
  }
  // The reused id 2 stands last because a new rival is appended whatever its id. That 3 still
  // comes before 4 shows that removal closes up the list and does not move the last rival into the
  // hole.
  EXPECT_EQ(rival_ids(*f.terminal.pending_setup), (std::vector<uint32_t>{3, 4, 2}));

  EXPECT_EQ(f.run("setup rival add lasius-niger 220,40").reply.body,
            "Rival 5: lasius-niger at (220,40)");
  // A copy, not a reference, because the next command acts on the same pending setup and the
  // comparison needs the state from before it.
  const sim::WorldSetup four = *f.terminal.pending_setup;
  // The count in the message includes the rival being added: four stored plus one makes 5. Column
  // 300 is 80 tiles from the nearest rival at 220 and 76 from the primary at 376, so the limit is
  // the reason for the refusal and not the spacing.
  const ExpectedReply fifth = {
      "setup rival add lasius-niger 300,40", "Invalid rival setup",
      "This setup has 5 rivals, which exceeds the maximum of 4. Please remove a rival before "
      "adding another.",
      ReplySeverity::Error, nullptr};
  expect_reply(f.run(fifth.line).reply, fifth);
  EXPECT_EQ(f.terminal.pending_setup, four);

  // A new world seed gives every rival the seed of its own id; the ids stay.
  expect_reply(f.run("setup seed 91").reply,
               {"setup seed 91", "World seed set",
                "World and colony seeds deterministically derived from 91", ReplySeverity::Success,
                nullptr});
  // Taken after the seed command so that it refers to the setup as changed; no further command
  // runs while it is in use.
  const sim::WorldSetup& seeded = *f.terminal.pending_setup;
  EXPECT_EQ(seeded.world_seed, 91u);
  EXPECT_EQ(seeded.primary.colony_seed, 91u);
  EXPECT_EQ(rival_ids(seeded), (std::vector<uint32_t>{3, 4, 2, 5}));
  // The seed depends on the id and not on the position, so the rival with id 2 gets the seed for 2
  // although it stands third.
  for (const sim::ColonySetup& rival : seeded.rivals) {
    SCOPED_TRACE(rival.colony_id);
    EXPECT_EQ(rival.colony_seed, rival_seed(91, rival.colony_id));
  }
  // Position 2 holds id 2. The loop compares with rival_seed itself and would follow any change to
  // it, so the literal pins the actual number.
  EXPECT_EQ(seeded.rivals[2].colony_seed, 16637982754969647325ull);
}

TEST(SetupCommand, RivalSeedWrapsAndRemovalKeepsOrder) {
  EXPECT_EQ(rival_seed(91, 2), 16637982754969647325ull);
  // The sum wraps at 2^64 before the rotation.
  EXPECT_EQ(rival_seed(UINT64_MAX, 1), 0xf372fe94f8293c6eull);

  // The argument is a position, not an id: removing 1 takes out the rival with id 3 and leaves 2
  // and 4.
  std::vector<sim::ColonySetup> rivals = {{.colony_id = 2}, {.colony_id = 3}, {.colony_id = 4}};
  remove_setup_rival(rivals, 1);
  ASSERT_EQ(rivals.size(), 2u);
  EXPECT_EQ(rivals[0].colony_id, 2u);
  EXPECT_EQ(rivals[1].colony_id, 4u);
}

// The lock depends on a stored setup and not on the default mode. The first change is accepted
// with nothing pending and stores a setup that is still in Real mode, so the next two are refused,
// even a request for Real pacing. Switching to Sandbox lifts both locks.
TEST(SetupCommand, PacingAndTimeAreLockedOnlyForAPendingRealSetup) {
  FrontDoorFixture f;
  const ExpectedReply script[] = {
      // Nothing pending: the Real default takes the change.
      {"setup pacing quickened", "Brood pacing set", "Quickened pacing selected",
       ReplySeverity::Success, nullptr},
      {"setup pacing real", CHANGE_REJECTED, PACING_LOCKED, ReplySeverity::Error, nullptr},
      {"setup time 5", CHANGE_REJECTED, TIME_LOCKED, ReplySeverity::Error, nullptr},
      {"setup mode sandbox", "World mode set", "Sandbox mode selected", ReplySeverity::Success,
       nullptr},
      {"setup pacing real", "Brood pacing set", "Real pacing selected", ReplySeverity::Success,
       nullptr},
      {"setup time 1234567", "Starting time set", "Exact starting tick set to 1234567",
       ReplySeverity::Success, nullptr},
  };
  run_script(f, script);
  ASSERT_TRUE(f.terminal.pending_setup);
  // Pacing and mode are separate in Sandbox: Real pacing can be chosen there without going back to
  // Real mode.
  EXPECT_EQ(f.terminal.pending_setup->brood_pacing, sim::BroodPacing::Real);
  EXPECT_EQ(f.terminal.pending_setup->start_tick, 1'234'567u);
}

// Tick 0 is the invented start, so both spellings give the same reply and the same canonical text.
// Neither is refused as locked, because nothing is pending on the fresh fixture.
TEST(SetupCommand, TimeZeroIsTheInventedStart) {
  for (const char* line : {"setup time 0", "setup time invented"}) {
    SCOPED_TRACE(line);
    FrontDoorFixture f;
    expect_reply(f.run(line).reply,
                 {line, "Starting time set", "Invented first dawn of spring selected",
                  ReplySeverity::Success, "setup time invented"});
    ASSERT_TRUE(f.terminal.pending_setup);
    EXPECT_EQ(f.terminal.pending_setup->start_tick, 0u);
  }
}

TEST(SetupCommand, ModeSetsPacingAndTheStartFromTheLocalClock) {
  // 1 March 2023, 12:30 local time.
  const platform::LocalTime march{.year = 2023, .month = 3, .day = 1, .hour = 12, .minute = 30};
  FrontDoorFixture f(march);
  // Counts clock readings. The checks below expect one for each mode command, Sandbox included,
  // even though Sandbox starts at tick 0 and ignores the date.
  int reads = 0;
  f.runner.clocks.local_now = [&reads, march]() -> std::optional<platform::LocalTime> {
    ++reads;
    return march;
  };

  expect_reply(f.run("setup mode sandbox").reply,
               {"setup mode sandbox", "World mode set", "Sandbox mode selected",
                ReplySeverity::Success, nullptr});
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(f.terminal.pending_setup->mode, sim::WorldMode::Sandbox);
  // Choosing a mode also sets the pacing and the start: Sandbox brings Quickened and tick 0, and
  // going back to Real replaces both again.
  EXPECT_EQ(f.terminal.pending_setup->brood_pacing, sim::BroodPacing::Quickened);
  EXPECT_EQ(f.terminal.pending_setup->start_tick, 0u);

  expect_reply(
      f.run("setup mode real").reply,
      {"setup mode real", "World mode set", "Real mode selected", ReplySeverity::Success, nullptr});
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(f.terminal.pending_setup->mode, sim::WorldMode::Real);
  EXPECT_EQ(f.terminal.pending_setup->brood_pacing, sim::BroodPacing::Real);
  // 1 March is day 59 counted from 0, which scales by 360/365 to day 58. 58 * 14,400 is 835,200,
  // plus 12 * 600 for the hours and 30 * 10 for the minutes gives 842,700.
  EXPECT_EQ(f.terminal.pending_setup->start_tick, 842'700u);
}

TEST(SetupCommand, WithoutALocalReadingTheUtcTimeStandsIn) {
  FrontDoorFixture f;  // no local reading; the wall clock is 2025-12-06 05:46:40 UTC
  f.run("setup mode real");
  ASSERT_TRUE(f.terminal.pending_setup);
  // The seconds are dropped. 6 December is day 339 counted from 0 and scales to 334, so the tick
  // is 334 * 14,400 + 5 * 600 + 46 * 10 = 4,813,060.
  EXPECT_EQ(f.terminal.pending_setup->start_tick, real_start_tick(2025, 12, 6, 5, 46));
}

TEST(SetupCommand, SingleFieldChanges) {
  // Pairs the reply with a test of the stored field, so a command that answers correctly but saves
  // nothing still fails. The small map is accepted here although the default nest at column 376
  // would lie outside its 277 columns; a nest placed at 300 by command makes the same change fail
  // in the test below.
  const struct {
    ExpectedReply reply;
    bool (*stored)(const sim::WorldSetup&);
  } cases[] = {
      {{"setup founding claustral", "Founding mode set", "Claustral founding: queen only",
        ReplySeverity::Success, nullptr},
       [](const sim::WorldSetup& s) { return s.primary.founding == sim::FoundingMode::Claustral; }},
      {{"setup founding established", "Founding mode set",
        "Established colony: queen and first workers", ReplySeverity::Success, nullptr},
       [](const sim::WorldSetup& s) {
         return s.primary.founding == sim::FoundingMode::Established;
       }},
      {{"setup biome meadow", "Landscape set", "Meadow landscape selected", ReplySeverity::Success,
        nullptr},
       [](const sim::WorldSetup& s) { return s.landscape == sim::Landscape::Meadow; }},
      {{"setup biome wetland", "Landscape set", "Wetland landscape selected",
        ReplySeverity::Success, nullptr},
       [](const sim::WorldSetup& s) { return s.landscape == sim::Landscape::Wetland; }},
      {{"setup biome seed", "Landscape set", "Landscape drawn from the world seed",
        ReplySeverity::Success, nullptr},
       [](const sim::WorldSetup& s) { return !s.landscape.has_value(); }},
      {{"setup map small", "Map size set", "Small map selected (277x156 tiles)",
        ReplySeverity::Success, nullptr},
       [](const sim::WorldSetup& s) { return s.map_size == sim::MapSize::Small; }},
      {{"setup nest 300,40", "Primary nest set", "Primary nest centre set to (300,40)",
        ReplySeverity::Success, nullptr},
       [](const sim::WorldSetup& s) { return s.primary.nest_x == 300 && s.primary.nest_y == 40; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.line);
    FrontDoorFixture f;
    expect_reply(f.run(c.reply.line).reply, c.reply);
    // Established founding and the seed-drawn landscape are already the defaults, yet choosing
    // them must still store a setup.
    ASSERT_TRUE(f.terminal.pending_setup);
    EXPECT_TRUE(c.stored(*f.terminal.pending_setup));
  }
}

// Column 300 fits the standard map of 554 columns but not the small one of 277. The change is
// refused as a whole: neither the map size nor the nest is adjusted to make the two fit.
TEST(SetupCommand, AChangeThatBreaksTheSetupKeepsThePendingOne) {
  FrontDoorFixture f;
  f.run("setup nest 300,40");
  const sim::WorldSetup before = *f.terminal.pending_setup;
  expect_reply(
      f.run("setup map small").reply,
      {"setup map small", CHANGE_REJECTED, "Nest site (300, 40) is outside the 277 by 156 map.",
       ReplySeverity::Error, nullptr});
  EXPECT_EQ(f.terminal.pending_setup, before);
}

// Works on a bare terminal state, without the fixture, so that run_setup_command itself is asked
// and no other handler can answer in its place. Sharing the word "setup" is not enough: start and
// wizard are left to others just like status and colony list.
TEST(SetupCommand, AnswersOnlyItsOwnForms) {
  TerminalState terminal =
      new_terminal_state([] { return Result<bool, platform::AutostartError>{false}; });
  for (const char* line : {"setup start", "setup wizard", "status", "colony list"}) {
    SCOPED_TRACE(line);
    auto command = command::parse_command(line);
    // The line must parse first; otherwise there would be no command to hand over, and the empty
    // answer below would prove nothing.
    ASSERT_TRUE(command);
    EXPECT_FALSE(run_setup_command(terminal, *command, fixed_clocks()));
  }
  // Checked once after the loop, since a setup stored by any of the four lines would still be
  // there.
  EXPECT_FALSE(terminal.pending_setup);
}

}  // namespace
}  // namespace velmora::app
