/*
 * Runs the colony commands through the front door and compares whole replies, then calls the row,
 * error and dispatch functions directly. The scripted tests share one runner from line to line, so
 * each step depends on the colonies and queued commands left by the steps before it. Listing works
 * at any of the points tried here, while switching, introducing and founding are held back as long
 * as a world command is queued.
 */
#include "colony_command.h"

#include <gtest/gtest.h>

#include <string>

#include "command_parser.h"
#include "front_door_fixture.h"
#include "terminal_handlers.h"

namespace velmora::app {
namespace {

using records::ReplySeverity;
using records::TerminalOutcome;

// One text for the three held commands; just the title differs between a switch and a new colony.
constexpr const char* PENDING =
    "Please wait for the queued simulation commands to finish and settle before changing the "
    "colony portfolio.";

TEST(ColonyCommand, ListIntroduceAndSwitchOnTheDefaultWorld) {
  FrontDoorFixture f;
  // The order matters. Switching to 2 is refused while the site has a single colony, and the same
  // line succeeds once 77 has been introduced. Introducing does not switch: the second list still
  // shows #1 as active. Repeating a switch to the active colony succeeds again, and 9 then fails
  // as an unknown number, not for lack of a shared site.
  const ExpectedReply script[] = {
      {"colony list", "Colony setup status",
       "Authoritative shared-site colonies:\n\n#1 ACTIVE / seed=7", ReplySeverity::Informational,
       nullptr},
      {"colony switch 2", "Colony switch rejected",
       "Colony switching requires an explicitly configured shared ecosystem.", ReplySeverity::Error,
       nullptr},
      {"colony found 5", "Shared colony rejected",
       "No nuptial flight is under way. Please wait for a mature colony's flight, or introduce "
       "an external colony.",
       ReplySeverity::Error, nullptr},
      {"colony introduce 77", "Shared colony created",
       "Created external rival #2 on seed 77 in the live shared ecosystem.", ReplySeverity::Success,
       nullptr},
      {"colony list", "Colony setup status",
       "Authoritative shared-site colonies:\n\n#1 ACTIVE / seed=7\n#2 dormant / seed=77 / "
       "external queen",
       ReplySeverity::Informational, nullptr},
      {"colony switch 2", "Colony switched", "Colony #2 on seed 77 is now active.",
       ReplySeverity::Success, nullptr},
      {"colony switch 2", "Colony switched", "Colony #2 on seed 77 is now active.",
       ReplySeverity::Success, nullptr},
      {"colony switch 9", "Colony switch rejected", "Configured colony 9 does not exist.",
       ReplySeverity::Error, nullptr},
  };
  for (const ExpectedReply& step : script) {
    SCOPED_TRACE(step.line);
    expect_reply(f.run(step.line).reply, step);
  }
  // The refused switch to 9 came last, so this also shows that a refusal leaves the active colony
  // alone.
  EXPECT_EQ(f.runner.active_colony_id, 2u);
}

TEST(ColonyCommand, PortfolioChangesWaitForQueuedCommands) {
  FrontDoorFixture f;
  // The food command stays queued until a tick runs, which is what holds the portfolio below.
  ASSERT_EQ(f.run("food 10,12").reply.title, "Command queued");
  // Even a switch to colony 1, already the active one, is held: the wait is checked before the
  // number makes a difference.
  const ExpectedReply held[] = {
      {"colony switch 1", "Colony switch rejected", PENDING, ReplySeverity::Error, nullptr},
      {"colony introduce 77", "Shared colony rejected", PENDING, ReplySeverity::Error, nullptr},
      {"colony found 77", "Shared colony rejected", PENDING, ReplySeverity::Error, nullptr},
  };
  for (const ExpectedReply& step : held) {
    SCOPED_TRACE(step.line);
    expect_reply(f.run(step.line).reply, step);
  }
  EXPECT_EQ(f.run("colony list").reply.title, "Colony setup status");
  // Neither held command left a colony behind; the site still has just its first.
  EXPECT_EQ(f.runner.colony_summaries().size(), 1u);

  // One tick applies the queued food, and the same switch that was held now goes through.
  f.tick();
  EXPECT_EQ(f.run("colony switch 1").reply.title, "Colony switched");
}

TEST(ColonyCommand, AFullSiteRefusesAnotherColony) {
  FrontDoorFixture f;
  // Four introductions on top of the first colony make five, so seed 75 would be the sixth. ASSERT
  // stops the test at the first one that fails, since the refusal below needs a full site.
  for (uint64_t seed = 71; seed <= 74; ++seed) {
    SCOPED_TRACE(seed);
    ASSERT_EQ(f.run("colony introduce " + std::to_string(seed)).reply.title,
              "Shared colony created");
  }
  expect_reply(
      f.run("colony introduce 75").reply,
      {"colony introduce 75", "Shared colony rejected",
       "The live site already has the maximum five colonies.", ReplySeverity::Error, nullptr});
  EXPECT_EQ(f.runner.colony_summaries().size(), 5u);
}

TEST(ColonyCommand, ListRowDetails) {
  // A row is the number, the state and the seed, then the notes if there are any: lineage first,
  // then external queen, joined by a semicolon. The active flag changes just the state word, not
  // the notes.
  const struct {
    std::optional<uint32_t> lineage;
    bool introduced;
    bool active;
    const char* row;
  } cases[] = {
      {std::nullopt, false, true, "#4 ACTIVE / seed=99"},
      {std::nullopt, true, false, "#4 dormant / seed=99 / external queen"},
      {12, false, false, "#4 dormant / seed=99 / lineage=12"},
      {12, true, true, "#4 ACTIVE / seed=99 / lineage=12; external queen"},
  };
  const localisation::Localiser loc = localisation::Localiser::builtin();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // A fresh summary for each row keeps a lineage from one case out of the next.
    ColonySummary colony;
    colony.id = 4;
    colony.seed = 99;
    colony.founder_lineage = c.lineage;
    colony.introduced = c.introduced;
    colony.active = c.active;
    EXPECT_EQ(colony_list_row(loc, colony), c.row);
  }
}

TEST(ColonyCommand, ErrorTexts) {
  const struct {
    ColonyErrorKind kind;
    const char* text;
  } cases[] = {
      {ColonyErrorKind::NoActiveFlight,
       "No nuptial flight is under way. Please wait for a mature colony's flight, or introduce "
       "an external colony."},
      {ColonyErrorKind::NoStagedQueen,
       "No queen alate is staged in the current nuptial flight. Please wait for one to reach the "
       "surface, or introduce an external colony."},
      {ColonyErrorKind::CapacityReached, "The live site already has the maximum five colonies."},
      {ColonyErrorKind::NoNestSpace,
       "No complete, separate nest fits on this map. Please remove a colony or use a larger "
       "map."},
      {ColonyErrorKind::IdentityExhausted, "No unused colony identity remains available."},
      {ColonyErrorKind::SharedSessionUnavailable,
       "The shared ecosystem session is unavailable. The existing colony view remains "
       "unchanged."},
      {ColonyErrorKind::SimulationRejected,
       "The simulation refused the requested colony placement. The existing colony remains "
       "unchanged."},
      {ColonyErrorKind::RecordMissing,
       "The colony changed state, but its observer record is unavailable. Please reopen "
       "Colonies before trying again."},
      {ColonyErrorKind::SharedSessionRequired,
       "Colony switching requires an explicitly configured shared ecosystem."},
      {ColonyErrorKind::UnknownColony, "Configured colony 4000000000 does not exist."},
  };
  const localisation::Localiser loc = localisation::Localiser::builtin();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The simulation's own refusal words never reach the player.
    EXPECT_EQ(colony_error_text(loc, ColonyError{c.kind, "nest refused", 4'000'000'000u}), c.text);
  }
}

TEST(ColonyCommand, AnswersOnlyItsOwnForms) {
  Runner runner = Runner::new_default(7, fixed_clocks());
  const localisation::Localiser loc = localisation::Localiser::builtin();
  // An empty result is how this handler passes a command on. The first line begins with colony
  // too, so the handler has to tell the forms apart and not just the leading word.
  for (const char* line : {"colony add lasius-niger 100,40", "setup show", "status"}) {
    SCOPED_TRACE(line);
    auto command = command::parse_command(line);
    ASSERT_TRUE(command);
    EXPECT_FALSE(run_colony_command(*command, runner, false, loc));
  }
}

}  // namespace
}  // namespace velmora::app
