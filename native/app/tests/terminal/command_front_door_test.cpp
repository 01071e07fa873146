/*
 * Sends typed lines through the whole terminal front door and checks the reply together with the
 * state left behind: input line and history, sequence numbers, pending results, notebook and
 * runner. A line is parsed first, then offered to the handlers for setup, settings, views,
 * notebook and saves, and what is left becomes a numbered world command queued for the next tick.
 * A queued command keeps a pending result until the runner lets go of it, and replacing the world,
 * by a setup start or a load, has to wait for that. Most tests build a fresh fixture, because the
 * lines within one share its state.
 */
#include "command_front_door.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_parser.h"
#include "front_door_fixture.h"
#include "long_tests.h"
#include "message_keys.h"
#include "session_tick.h"
#include "terminal_handlers.h"

namespace velmora::app {
namespace {

using records::CommandOutcome;
using records::ReplySeverity;
using records::TerminalOutcome;

// The shared front-door fixture, and a Real world founded from the default setup.
struct FrontDoor : FrontDoorFixture {
  // A failed ASSERT leaves just this helper, not the test that called it, so the test would carry
  // on in the old world.
  void start_real_world() { ASSERT_EQ(run("setup start").reply.title, "World started"); }
};

TEST(FrontDoor, ALineThatDoesNotParseStaysForCorrection) {
  FrontDoor f;
  const TerminalOutcome out = f.run("frobnicate");
  EXPECT_EQ(out.reply.title, "Command prevented");
  // The byte range has an exclusive end: the ten letters of frobnicate are bytes 0-10.
  EXPECT_EQ(out.reply.body,
            "Command verb is not recognised at bytes 0-10. Expected: inspect, query, overlay, "
            "time, help. Try: help");
  EXPECT_EQ(out.reply.severity, ReplySeverity::Error);
  EXPECT_FALSE(out.reply.canonical);
  EXPECT_FALSE(out.queued);
  // The text stays in the input line to be edited, and the history entry carries the same error
  // that the reply shows.
  EXPECT_EQ(f.terminal.input_line.text, "frobnicate");
  ASSERT_EQ(f.terminal.input_line.history.size(), 1u);
  EXPECT_EQ(f.terminal.input_line.history[0].error, out.reply.body);

  // Drops the line left for correction. The history is kept, so the next command becomes its
  // second entry, and being accepted it leaves the input empty.
  f.terminal.input_line.reset();
  f.run("status");
  EXPECT_TRUE(f.terminal.input_line.text.empty());
  ASSERT_EQ(f.terminal.input_line.history.size(), 2u);
  EXPECT_EQ(f.terminal.input_line.history[1].canonical, "status");
}

TEST(FrontDoor, ParseDetailsWithoutExpectedValues) {
  // The callback answers the autostart question with a fixed false, so the test does not depend on
  // the machine it runs on.
  const TerminalState terminal =
      new_terminal_state([] { return Result<bool, platform::AutostartError>{false}; });
  // The empty list of expected values removes the whole "Expected:" sentence, not just its
  // contents. The error's own message, "unterminated", does not appear either, because the text is
  // chosen by kind.
  const auto error = command::CommandError::create(command::CommandErrorKind::unterminated_quote, 5,
                                                   12, "unterminated", {}, "save \"x\"");
  EXPECT_EQ(parse_error_details(terminal.localiser, error),
            "Quoted text is not closed at bytes 5-12. Try: save \"x\"");
}

TEST(FrontDoor, TransportErrorTexts) {
  const TerminalState terminal =
      new_terminal_state([] { return Result<bool, platform::AutostartError>{false}; });
  using command::ConversionRefusal;
  // These are the reasons shown when a parsed command cannot be turned into a world command. The
  // first is the one quoted in brackets by the "Command not applied" reply.
  const struct {
    ConversionRefusal refusal;
    const char* text;
  } cases[] = {
      {ConversionRefusal::unsupported_command, "this command has no simulation operation"},
      {ConversionRefusal::invalid_stable_id, "the selected subject identifier is no longer valid"},
      {ConversionRefusal::unsupported_time_rate,
       "that time rate is not supported; please choose one of the rates shown in the Time "
       "controls"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(conversion_refusal_text(terminal.localiser, c.refusal), c.text);
  }
}

TEST(FrontDoor, WorldCommandsAreNumberedAndQueued) {
  FrontDoor f;
  // The numbers start at 1 and each accepted line adds one pending result, so after the second
  // line there are two results and the next number is 3.
  for (uint64_t sequence : {1u, 2u}) {
    SCOPED_TRACE(sequence);
    const TerminalOutcome out = f.run("food 10,12");
    EXPECT_EQ(out.reply.title, "Command queued");
    EXPECT_EQ(out.reply.body, "queued for the next simulation tick");
    EXPECT_EQ(out.reply.severity, ReplySeverity::Success);
    EXPECT_EQ(out.reply.canonical, "food 10,12");
    ASSERT_TRUE(out.queued);
    // Applied here means that the queue accepted the command; the world has not run it yet. The
    // receipt's wording differs slightly from the reply body, so the two are checked separately.
    EXPECT_EQ(*out.queued, (records::CommandReceipt{"queued for next simulation tick", sequence,
                                                    CommandOutcome::Applied}));
    EXPECT_EQ(f.terminal.next_sequence, sequence + 1);
    ASSERT_EQ(f.terminal.pending_results.size(), sequence);
    // The pending entry is the complete outcome, receipt included, since settling later needs its
    // sequence number.
    EXPECT_EQ(f.terminal.pending_results.back(), out);
  }
}

TEST(FrontDoor, ARefusedSequenceStillUsesItsNumber) {
  FrontDoor f;
  // The terminal will offer 1, which is not above 40, so the runner must refuse it.
  f.runner.last_sequence = 40;  // as if another client had numbered commands past ours
  const TerminalOutcome out = f.run("food 10,12");
  EXPECT_EQ(out.reply.title, "Command rejected");
  EXPECT_EQ(out.reply.body, "command sequence must strictly increase");
  EXPECT_EQ(out.reply.severity, ReplySeverity::Error);
  ASSERT_TRUE(out.queued);
  EXPECT_NE(out.queued->code, CommandOutcome::Applied);
  // The number is spent although the command was refused. No pending result is kept, as no queued
  // command would ever settle it.
  EXPECT_EQ(f.terminal.next_sequence, 2u);
  EXPECT_TRUE(f.terminal.pending_results.empty());
}

TEST(FrontDoor, ACommandWithNoWorldOperationIsNotApplied) {
  FrontDoor f;
  // A brood id that does not read is not why's, and nothing else takes a why.
  const TerminalOutcome out = f.run("why brood x");
  EXPECT_EQ(out.reply.title, "Command not applied");
  EXPECT_EQ(out.reply.body,
            "why brood x could not be applied (this command has no simulation operation). No "
            "world or interface state has changed.");
  EXPECT_EQ(out.reply.canonical, "why brood x");
  EXPECT_EQ(out.reply.severity, ReplySeverity::Error);
  EXPECT_FALSE(out.queued);
  // The refusal comes before a number is handed out, unlike a sequence the runner refuses, which
  // does use one up.
  EXPECT_EQ(f.terminal.next_sequence, 1u);
}

TEST(FrontDoor, AdvanceRunsTheTicksAtOnce) {
  FrontDoor f;
  const uint64_t before = f.runner.world.site.tick;
  f.runner.time_rate = RATE_PAUSED;  // the rate never slows an advance
  const TerminalOutcome out = f.run("advance 3");
  EXPECT_EQ(f.runner.world.site.tick, before + 3);
  EXPECT_EQ(out.reply.title, "Time advanced");
  EXPECT_EQ(out.reply.body,
            "Advanced 3 deterministic ticks; current tick is " + std::to_string(before + 3));
  EXPECT_EQ(out.reply.canonical, "advance 3");
  EXPECT_EQ(out.reply.severity, ReplySeverity::Success);
  // The published frame has to follow the world, or views run after the advance would still show
  // the old tick.
  EXPECT_EQ(f.runner.frame()->tick, before + 3);
  // An advance runs directly on the runner and not through the queue, so it takes no sequence
  // number.
  EXPECT_EQ(f.terminal.next_sequence, 1u);
}

// Commands that replace the world wait until every accepted world command has been applied.
TEST(FrontDoor, SetupStartWaitsForQueuedWorkToSettle) {
  FrontDoor f;
  f.run("food 10,12");
  // The pin is there to see whether the notebook is cleared: a blocked start must change nothing,
  // a successful one empties it.
  f.run("pin tile 3,4");
  const TerminalOutcome blocked = f.run("setup start");
  EXPECT_EQ(blocked.reply.title, "World start blocked");
  EXPECT_EQ(blocked.reply.body,
            "Please wait for the queued simulation command to finish and settle before "
            "replacing this world.");
  EXPECT_EQ(blocked.reply.canonical, "setup start");
  EXPECT_EQ(blocked.reply.severity, ReplySeverity::Error);
  // A blocked start leaves no half-made change: neither a setup waiting in the terminal nor a
  // scenario in the runner.
  EXPECT_FALSE(f.terminal.pending_setup);
  EXPECT_FALSE(f.runner.scenario);

  // Applies the queued food command, after which the same line is accepted.
  f.tick();
  // Taken after the blocked attempt, so the check below shows that the history outlives the old
  // world and gains just the new line.
  const size_t history = f.terminal.input_line.history.size();
  const TerminalOutcome started = f.run("setup start");
  EXPECT_EQ(started.reply.title, "World started");
  EXPECT_EQ(started.reply.body, "Real world started: Black garden ant, 1 colony");
  EXPECT_EQ(started.reply.canonical, "setup start");
  EXPECT_EQ(started.reply.severity, ReplySeverity::Success);
  EXPECT_TRUE(f.terminal.pending_results.empty());
  ASSERT_TRUE(f.runner.scenario);
  EXPECT_EQ(f.runner.scenario->mode, sim::WorldMode::Real);
  EXPECT_TRUE(f.terminal.notebook.pins.empty());
  EXPECT_EQ(f.terminal.input_line.history.size(), history + 1);
  // The counter carries on across the new world: the food command used 1, so the next is 2, and
  // neither setup start used one.
  EXPECT_EQ(f.terminal.next_sequence, 2u);
  EXPECT_EQ(f.terminal.pending_setup, default_world_setup());
}

TEST(FrontDoor, AnInvalidSetupKeepsTheRunnerAndStaysPending) {
  FrontDoor f;
  sim::WorldSetup tried = default_world_setup();
  for (uint32_t id = 2; id <= 6; ++id) {  // one rival more than a world may hold
    tried.rivals.push_back(
        sim::ColonySetup{.colony_id = id, .nest_x = static_cast<uint16_t>(id * 60), .nest_y = 40});
  }
  // Placed directly in the terminal, so setup start itself is what has to refuse it. With ids 2 to
  // 6 it holds five rivals beside the player's colony, six in all.
  f.terminal.pending_setup = tried;
  f.run("pin tile 3,4");
  const TerminalOutcome out = f.run("setup start");
  EXPECT_EQ(out.reply.title, "Setup rejected");
  EXPECT_EQ(out.reply.severity, ReplySeverity::Error);
  EXPECT_EQ(out.reply.canonical, "setup start");
  EXPECT_FALSE(f.runner.scenario);
  // The refused setup is kept as it was so that it can be corrected, and the pin survives because
  // the old world does.
  EXPECT_EQ(f.terminal.pending_setup, tried);
  EXPECT_EQ(f.terminal.notebook.pins.size(), 1u);
}

TEST(FrontDoor, RealModeLocksWeatherTimeAndAdvance) {
  FrontDoor f;
  f.start_real_world();
  // Weather and time share one text, while advance has its own.
  const char* weather_locked =
      "Real mode keeps its recorded calendar, natural weather and 1x rate; Sandbox is required "
      "to change them";
  const struct {
    const char* line;
    const char* body;
  } cases[] = {
      {"advance 5",
       "Real mode follows its recorded calendar at 1x; exact tick advancement is available in "
       "Sandbox only"},
      {"weather rain", weather_locked},
      {"time 2x", weather_locked},
  };
  // Read after the Real world has started, because starting it replaced the world.
  const uint64_t tick = f.runner.world.site.tick;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const TerminalOutcome out = f.run(c.line);
    EXPECT_EQ(out.reply.title, "Real mode locked");
    EXPECT_EQ(out.reply.body, c.body);
    EXPECT_EQ(out.reply.canonical, c.line);
    EXPECT_EQ(out.reply.severity, ReplySeverity::Error);
    EXPECT_FALSE(out.queued);
  }
  EXPECT_EQ(f.runner.world.site.tick, tick);
  // The locked lines used no sequence number, and the food line below shows that the lock does not
  // stop other world commands.
  EXPECT_EQ(f.terminal.next_sequence, 1u);
  EXPECT_EQ(f.run("food 10,12").reply.title, "Command queued");
}

TEST(FrontDoor, TheWizardOpensAtItsFirstStepOnlyWhenClosed) {
  FrontDoor f;
  // A step left over from an earlier use while the wizard is closed; opening it must go back to 0.
  f.terminal.wizard_step = 3;
  const TerminalOutcome out = f.run("setup wizard");
  EXPECT_EQ(out.reply.title, "Setup wizard opened");
  EXPECT_EQ(out.reply.body, "Step through the wizard to configure your world");
  EXPECT_EQ(out.reply.canonical, "setup wizard");
  EXPECT_EQ(out.reply.severity, ReplySeverity::Informational);
  EXPECT_TRUE(f.terminal.wizard_open);
  EXPECT_EQ(f.terminal.wizard_step, 0);

  // Now the wizard is open, so the same command must leave the player at step 2 and not throw away
  // progress.
  f.terminal.wizard_step = 2;
  f.run("setup wizard");
  EXPECT_EQ(f.terminal.wizard_step, 2);
}

TEST(FrontDoor, WhyAnswersOnlyForSubjectsWithHistory) {
  FrontDoor f;
  // Two different warnings: chamber and moisture are not subjects that history can be asked about,
  // while tile 3,4 is one but has no record in a fresh world. All three count as answered, so the
  // input line is emptied although the reply has no canonical form.
  const struct {
    const char* line;
    const char* title;
    const char* body;
  } cases[] = {
      {"why chamber 2", "Why query unavailable",
       "query a tile or stable ant id; history is never invented"},
      {"why moisture", "Why query unavailable",
       "query a tile or stable ant id; history is never invented"},
      {"why tile 3,4", "History unavailable",
       "no retained causal record matches that subject and time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const TerminalOutcome out = f.run(c.line);
    EXPECT_EQ(out.reply.title, c.title);
    EXPECT_EQ(out.reply.body, c.body);
    EXPECT_FALSE(out.reply.canonical);
    EXPECT_EQ(out.reply.severity, ReplySeverity::Warning);
    EXPECT_TRUE(f.terminal.input_line.text.empty());
  }
}

// Every read-only tag reaches its own view, with the frame the runner published.
TEST(FrontDoor, TheViewDispatcherAnswersItsTenTags) {
  FrontDoor f;
  const char* lines[] = {
      "inspect tile 3,4", "acts",    "log",        "charts days", "query ants",
      "status",           "minimap", "explain 4x", "help",        "wiki getting-started"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    auto parsed = command::parse_command(line);
    ASSERT_TRUE(parsed);
    // The dispatcher is called directly first and its answer compared with the front door's, so no
    // wording is fixed here. This works because reading changes nothing in the world between the
    // two calls. An error reply, as for "explain 4x", still counts as an answer.
    const auto direct = run_view_command(*parsed, f.runner, f.terminal.localiser);
    ASSERT_TRUE(direct);
    const TerminalOutcome out = f.run(line);
    EXPECT_EQ(out.reply, *direct);
    EXPECT_FALSE(out.queued);
  }
  // These parse but belong to other handlers; an empty result lets the front door try those.
  for (const char* line : {"food 10,12", "save \"x\"", "settings", "legend", "watch oxygen"}) {
    SCOPED_TRACE(line);
    auto parsed = command::parse_command(line);
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(run_view_command(*parsed, f.runner, f.terminal.localiser));
  }
}

TEST(FrontDoor, SettingsLegendAndNotebookAnswerBeforeTheWorld) {
  FrontDoor f;
  for (const char* line : {"settings screen", "legend", "watch oxygen"}) {
    SCOPED_TRACE(line);
    const TerminalOutcome out = f.run(line);
    EXPECT_NE(out.reply.title, "Command not applied");
    EXPECT_EQ(out.reply.canonical, line);
    EXPECT_FALSE(out.queued);
  }
  EXPECT_TRUE(f.terminal.settings_panel_open);
  EXPECT_TRUE(f.terminal.legend_visible);
  EXPECT_EQ(f.terminal.notebook.watches, std::vector<std::string>{"watch oxygen"});
  // The loop above has already shown the legend, so a second legend command hides it.
  EXPECT_EQ(f.run("legend").reply.body, "Legend hidden");
}

// The notebook's entries take the active colony's form on every view, world and notebook
// command, and on no other command.
TEST(FrontDoor, ViewsWorldAndNotebookCommandsRecanonicaliseTheNotebook) {
  const struct {
    const char* line;
    bool recanonicalised;
  } cases[] = {
      {"status", true},        {"query ants", true},   {"food 10,12", true},
      {"why brood x", true},   {"watch oxygen", true}, {"why tile 3,4", false},
      {"legend", false},       {"settings", false},    {"setup show", false},
      {"setup wizard", false}, {"colony list", false}, {"colony add lasius-niger 120,40", false},
      {"save \"x\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh fixture per row, since a line may queue work or rewrite the notebook, and either
    // would carry over into the next row.
    FrontDoor f;
    // The short form without a colony. With colony 1 active it should become "pin ant 1/0:5", or
    // stay as it is for commands that do not touch the notebook.
    f.terminal.notebook.pins = {"pin ant 0:5"};
    f.run(c.line);
    const std::string colony_form = "pin ant " + std::to_string(f.runner.active_colony_id) + "/0:5";
    // What counts is the handler a line reaches, not its success: "why brood x" fails as a world
    // command and still rewrites the pin, while "why tile 3,4" is answered before that. "watch
    // oxygen" adds to the watches, so the pins keep their one entry.
    EXPECT_EQ(f.terminal.notebook.pins,
              std::vector<std::string>{c.recanonicalised ? colony_form : "pin ant 0:5"});
  }
}

// Save and load answer in the chain; a load, like a world start, waits for queued work.
TEST(FrontDoor, SaveAndLoadWaitForQueuedWork) {
  FrontDoor f;
  const TerminalOutcome saved = f.run("save \"x\"");
  EXPECT_EQ(saved.reply.title, "Save stored");
  EXPECT_EQ(saved.reply.body, "named save `x` stored in the native session");
  // A save is done at once and queues nothing, so it does not itself block a load.
  EXPECT_FALSE(saved.queued);

  // This one does leave a command waiting, so the load is refused until the tick below has applied
  // it.
  f.run("food 10,12");
  EXPECT_EQ(f.run("load \"x\"").reply.title, "Load blocked");
  f.tick();
  EXPECT_EQ(f.run("load \"x\"").reply.title, "Save loaded");
}

TEST(FrontDoor, APinnedQueryIsPinnedOnce) {
  FrontDoor f;
  // The unpinned answer comes first because both pinned replies are built around its body. The
  // world does not move in between, so the body stays the same.
  const TerminalOutcome plain = f.run("query ants");
  const TerminalOutcome first = f.run("query ants | pin");
  const TerminalOutcome second = f.run("query ants | pin");
  EXPECT_EQ(first.reply.body, "Pinned " + plain.reply.body + " for query ants | pin");
  EXPECT_EQ(second.reply.body, plain.reply.body + " for query ants | pin is already pinned");
  for (const TerminalOutcome* out : {&first, &second}) {
    EXPECT_EQ(out->reply.title, plain.reply.title);
    EXPECT_EQ(out->reply.severity, plain.reply.severity);
    EXPECT_EQ(out->reply.canonical, "query ants | pin");
  }
  // The entry is the complete canonical line, with its "| pin" ending, and the second request adds
  // no duplicate.
  EXPECT_EQ(f.terminal.notebook.pins, std::vector<std::string>{"query ants | pin"});
}

// A pin holds at most 512 bytes: a longer query is answered as the view answers it, with a note
// that it was not pinned, and never claimed as pinned.
TEST(FrontDoor, AQueryTooLongForAPinIsNotPinned) {
  FrontDoor f;
  // Starts at 29 bytes and grows by 17 for each repeated condition. With the limit at 512, 28
  // repeats give 505 and 29 give 522, and the ending adds 6 more.
  std::string line = "query ants where energy > 0.5";
  while (line.size() <= terminal_ui::MAX_NOTEBOOK_ENTRY_BYTES) line += " and energy > 0.5";
  line += " | pin";
  const TerminalOutcome out = f.run(line);
  ASSERT_TRUE(out.reply.canonical);
  // The limit applies to the canonical form, which need not be as long as the typed line, so its
  // length is checked before the rest means anything.
  ASSERT_GT(out.reply.canonical->size(), terminal_ui::MAX_NOTEBOOK_ENTRY_BYTES);
  EXPECT_TRUE(f.terminal.notebook.pins.empty());
  EXPECT_EQ(out.reply.body.find("Pinned"), std::string::npos);
  EXPECT_EQ(out.reply.body.find("already pinned"), std::string::npos);
  // Repeating one condition does not change which ants match, so the short query has the same body
  // and can supply the expected result. The text comes from the localiser by key, so a change of
  // wording does not break the test.
  EXPECT_EQ(out.reply.body, f.terminal.localiser.translate_with(
                                localisation::keys::TERMINAL_QUERY_PIN_TOO_LONG_RESULT.key,
                                {{"result", f.run("query ants where energy > 0.5").reply.body},
                                 {"query", *out.reply.canonical}}));
}

// Pending results settle once the runner no longer holds their commands, whichever way the
// commands left: a tick, or an advance of this very terminal.
TEST(FrontDoor, PendingResultsSettleWhenTheirCommandsLeaveTheQueue) {
  FrontDoor f;
  f.run("food 10,12");
  f.run("food 11,12");
  // Nothing has run yet, so settling now must keep both results.
  settle_pending_results(f.terminal, f.runner);
  EXPECT_EQ(f.terminal.pending_results.size(), 2u);

  // Takes the first command out by hand, without a tick, to show that settling looks at what the
  // queue still holds and not at the clock.
  f.runner.command_queue.pop_front();  // the first applied, the second still waiting
  settle_pending_results(f.terminal, f.runner);
  ASSERT_EQ(f.terminal.pending_results.size(), 1u);
  EXPECT_EQ(f.terminal.pending_results.front().queued->sequence, 2u);

  // Runs the remaining command and settles its result within the same call; no separate settle is
  // needed.
  f.run("advance 1");
  EXPECT_TRUE(f.terminal.pending_results.empty());
}

TEST(FrontDoor, TheSameLinesGiveTheSameWorld) {
  // The long advance shrinks from 40 to 8 ticks when long tests are not asked for; both runs use
  // the same length.
  const int ticks = velmora::test::long_test_size(40, 8);
  const auto run = [&] {
    FrontDoor f;
    f.run("food 10,12");
    f.run("weather rain");
    f.run("advance " + std::to_string(ticks));
    f.run("time 2x");
    f.run("advance 3");
    // The hash covers the world state, and the other three values catch a difference in ticks run,
    // causal records written or command numbers used. Two runs are compared with each other and
    // not with stored values, so a deliberate change to the simulation does not break the test.
    return std::vector<uint64_t>{f.runner.world.state_hash(), f.runner.world.site.tick,
                                 f.runner.causal.active_store.next_seq(), f.terminal.next_sequence};
  };
  EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace velmora::app
