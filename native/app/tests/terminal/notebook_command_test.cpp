/*
 * Feeds watch, unwatch, pin and unpin commands to run_notebook_command and checks both the reply
 * and the two string lists the notebook keeps. Commands go in as terminal text through
 * parsed_command, or as a hand-built TerminalCommand where the exact length of the entry matters.
 * The fixture gives each test an empty notebook, while the commands within one test share it, so
 * their order counts. An ant or brood id written without a colony is completed with the colony
 * number passed along, which is 1 unless a test says otherwise.
 */
#include "notebook_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_parser.h"
#include "view_test_support.h"

namespace velmora::app {
namespace {

using command::TerminalCommand;
using records::ReplySeverity;
using records::TerminalReply;
using terminal_ui::Notebook;
using Entries = std::vector<std::string>;
using testing_support::builtin;
using testing_support::parsed_command;

// A watch of a predator whose id makes the entry exactly `bytes` long.
TerminalCommand predator_watch_of_length(size_t bytes) {
  // The id gets what the prefix leaves: "watch predator " is 15 bytes, so a length of 512 asks for
  // 497 sevens. The subtraction is unsigned, so bytes must be at least 15.
  const std::string prefix = "watch predator ";
  command::Subject subject{command::Subject::Entity{command::TargetKind::Predator,
                                                    std::string(bytes - prefix.size(), '7')}};
  return TerminalCommand{command::WatchCommand{
      command::WatchTarget{command::WatchTarget::Entity{std::move(subject)}}}};
}

class NotebookCommandTest : public ::testing::Test {
 protected:
  // An empty optional means the handler did not take the command, which fails the test here. The
  // blank reply then lets the caller's checks go on.
  TerminalReply run(const TerminalCommand& command, uint32_t colony = 1) {
    auto reply = run_notebook_command(notebook, command, colony, builtin());
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(TerminalReply{});
  }
  TerminalReply run(std::string_view line, uint32_t colony = 1) {
    return run(parsed_command(line), colony);
  }

  Notebook notebook;
};

// The steps build on each other: "pin ant 0:5" under colony 1 is stored as "pin ant 1/0:5", so the
// full spelling in the next step counts as a repeat.
TEST_F(NotebookCommandTest, RepliesForEachOutcome) {
  const struct {
    const char* line;
    const char* title;
    const char* body;
    const char* canonical;
    ReplySeverity severity;
  } steps[] = {
      {"watch oxygen", "Watch registered",
       "`watch oxygen` is now sampled from each immutable snapshot", "watch oxygen",
       ReplySeverity::Informational},
      {"watch oxygen", "Watch unchanged",
       "`watch oxygen` is already registered or exceeds notebook limits", "watch oxygen",
       ReplySeverity::Informational},
      {"unwatch oxygen", "Watch removed", "`watch oxygen` is no longer sampled", "unwatch oxygen",
       ReplySeverity::Success},
      {"unwatch oxygen", "Watch not found", "`watch oxygen` was not registered", "unwatch oxygen",
       ReplySeverity::Informational},
      {"pin ant 0:5", "Pin added", "pin ant 1/0:5", "pin ant 1/0:5", ReplySeverity::Success},
      {"pin ant 1/0:5", "Pin already present", "pin ant 1/0:5", "pin ant 1/0:5",
       ReplySeverity::Informational},
      {"unpin ant 0:5", "Pin removed", "unpin ant 1/0:5", "unpin ant 1/0:5",
       ReplySeverity::Success},
      {"unpin tile 3,4", "Pin not found", "unpin tile 3,4", "unpin tile 3,4",
       ReplySeverity::Warning},
      {"pin cause 42", "Pin added", "pin cause 42", "pin cause 42", ReplySeverity::Success},
      {"unpin cause 42", "Pin removed", "unpin cause 42", "unpin cause 42", ReplySeverity::Success},
      {"unpin cause 42", "Pin not found", "unpin cause 42", "unpin cause 42",
       ReplySeverity::Warning},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.line);
    const TerminalReply reply = run(s.line);
    EXPECT_EQ(reply.title, s.title);
    EXPECT_EQ(reply.body, s.body);
    EXPECT_EQ(reply.canonical, s.canonical);
    EXPECT_EQ(reply.severity, s.severity);
  }
  // Each entry added above was also removed, so a leftover in either list shows up here.
  EXPECT_EQ(notebook, Notebook{});
}

TEST_F(NotebookCommandTest, ATilePinnedTwiceIsHeldOnce) {
  EXPECT_EQ(run("pin tile 3,4").severity, ReplySeverity::Success);
  const TerminalReply again = run("pin tile 3,4");
  EXPECT_EQ(again.title, "Pin already present");
  EXPECT_EQ(again.severity, ReplySeverity::Informational);
  EXPECT_EQ(notebook.pins, Entries{"pin tile 3,4"});
}

TEST_F(NotebookCommandTest, TheSixtyFifthWatchDropsTheFirst) {
  // Ids 1 to 64 fill the list. The next watch pushes out ant 1, which leaves ant 2 in front and
  // ant 65 at the back.
  for (int i = 1; i <= 64; ++i) run("watch ant 0:" + std::to_string(i));
  ASSERT_EQ(notebook.watches.size(), 64u);
  const TerminalReply reply = run("watch ant 0:65");
  EXPECT_EQ(reply.title, "Watch registered");
  ASSERT_EQ(notebook.watches.size(), 64u);
  EXPECT_EQ(notebook.watches.front(), "watch ant 1/0:2");
  EXPECT_EQ(notebook.watches.back(), "watch ant 1/0:65");
}

TEST_F(NotebookCommandTest, EntriesOverFiveHundredTwelveBytesAreNotStored) {
  // One byte past the bound gets the same reply as a repeated watch, so the empty list is what
  // shows that nothing was stored.
  const TerminalReply too_long = run(predator_watch_of_length(513));
  EXPECT_EQ(too_long.title, "Watch unchanged");
  EXPECT_EQ(too_long.severity, ReplySeverity::Informational);
  EXPECT_TRUE(notebook.watches.empty());

  const TerminalReply longest = run(predator_watch_of_length(512));
  EXPECT_EQ(longest.title, "Watch registered");
  ASSERT_EQ(notebook.watches.size(), 1u);
  EXPECT_EQ(notebook.watches[0].size(), 512u);
}

TEST_F(NotebookCommandTest, TheBareAntIdTakesTheActiveColony) {
  run("pin ant 0:5", 1);
  // The same text under colony 2 names another ant, so it is added beside the first pin.
  const TerminalReply after_switch = run("pin ant 0:5", 2);
  EXPECT_EQ(after_switch.title, "Pin added");
  EXPECT_EQ(notebook.pins, (Entries{"pin ant 1/0:5", "pin ant 2/0:5"}));
  // Written with its colony, the first pin is still found from the other colony.
  EXPECT_EQ(run("unpin ant 1/0:5", 2).title, "Pin removed");
  EXPECT_EQ(notebook.pins, Entries{"pin ant 2/0:5"});
}

TEST_F(NotebookCommandTest, PinsAndCausePinsShareOneBound) {
  // Tiles 0 to 62 make 63 pins and the first cause makes 64. The second cause drops tile 0, which
  // puts the causes at positions 62 and 63.
  for (int x = 0; x < 63; ++x) run("pin tile " + std::to_string(x) + ",0");
  run("pin cause 1");
  run("pin cause 2");
  ASSERT_EQ(notebook.pins.size(), 64u);
  EXPECT_EQ(notebook.pins.front(), "pin tile 1,0");
  EXPECT_EQ(notebook.pins[62], "pin cause 1");
  EXPECT_EQ(notebook.pins[63], "pin cause 2");
}

// A quoted id may hold the words of the removing verb; only the leading verb is the command's.
TEST_F(NotebookCommandTest, RemovalRewritesOnlyTheLeadingVerb) {
  // Both watches are registered on purpose: a removal that rewrote each "unwatch" in its text
  // would look for "q watch z" and take out the wrong entry.
  run(R"(watch predator "q watch z")");
  run(R"(watch predator "q unwatch z")");
  run(R"(pin predator "unpin me")");
  const TerminalReply unwatched = run(R"(unwatch predator "q unwatch z")");
  EXPECT_EQ(unwatched.title, "Watch removed");
  EXPECT_EQ(unwatched.body, R"(`watch predator "q unwatch z"` is no longer sampled)");
  EXPECT_EQ(notebook.watches, Entries{R"(watch predator "q watch z")"});
  EXPECT_EQ(run(R"(unpin predator "unpin me")").title, "Pin removed");
  EXPECT_TRUE(notebook.pins.empty());
}

// Entries written before the colony prefix existed are brought up to date by any command that
// reaches the notebook, its own or not.
TEST_F(NotebookCommandTest, EveryCallRecanonicalisesTheLists) {
  // Under colony 3 the first pin becomes "pin ant 3/0:5", which the second already is, so three
  // pins come down to two.
  notebook.pins = {"pin ant 0:5", "pin ant 3/0:5", "pin tile 1,1"};
  notebook.watches = {"watch brood 4", "watch oxygen"};
  // No reply comes back for a command of another handler, yet the lists are rewritten.
  EXPECT_FALSE(run_notebook_command(notebook, parsed_command("status"), 3, builtin()).has_value());
  EXPECT_EQ(notebook.pins, (Entries{"pin ant 3/0:5", "pin tile 1,1"}));
  EXPECT_EQ(notebook.watches, (Entries{"watch brood 3/4", "watch oxygen"}));
}

}  // namespace
}  // namespace velmora::app
