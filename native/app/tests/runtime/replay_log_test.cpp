/*
 * Appends entries to a ReplayLog and checks which are stored and which error refuses the rest,
 * then checks how an error turns into debug text and a receipt, and how an origin byte maps to a
 * record source. Two builders make the entries, and append_error reduces the append result to an
 * optional error that a table can compare. Several tests push or resize log.commands directly,
 * past append, to reach a starting state without its checks.
 */
#include "replay_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora::app {
namespace {

using records::QueuedWorldCommand;
using records::WorldCommand;

// The form only has to be something other than ReplayScenario, so that the sequence and count
// rules are tested without the prologue rules.
QueuedWorldCommand command(uint64_t sequence) {
  QueuedWorldCommand q;
  q.command.form = WorldCommand::SetTimeRate{2};
  q.sequence = sequence;
  return q;
}

// The defaults, sequence 0 and origin 3, make a prologue that an empty log accepts, so a case that
// passes another size, sequence or origin breaks just that one rule.
QueuedWorldCommand prologue(size_t bytes, uint64_t sequence = 0, uint8_t origin = 3) {
  QueuedWorldCommand q;
  q.command.form = WorldCommand::ReplayScenario{std::vector<uint8_t>(bytes, 0xAB)};
  q.sequence = sequence;
  q.origin = origin;
  return q;
}

// Takes the entry by value, so a const table row can be passed and still be read afterwards. An
// empty result means that append took the entry and the log has grown.
std::optional<ReplayError> append_error(ReplayLog& log, QueuedWorldCommand q) {
  auto r = log.append(std::move(q));
  if (r) return std::nullopt;
  return r.error();
}

TEST(ReplayLogAppend, PrologueRules) {
  const struct {
    const char* name;
    bool log_empty;
    QueuedWorldCommand entry;
    std::optional<ReplayError> error;
  } cases[] = {
      {"65,536 bytes are stored", true, prologue(65'536), std::nullopt},
      {"65,537 bytes are too large", true, prologue(65'537),
       ReplayError{ReplayError::ScenarioTooLarge{}}},
      {"sequence 1", true, prologue(10, 1), ReplayError{ReplayError::InvalidScenarioPrologue{}}},
      {"origin terminal", true, prologue(10, 0, 0),
       ReplayError{ReplayError::InvalidScenarioPrologue{}}},
      // A log that already holds a command refuses a prologue by sequence first when the
      // prologue's 0 is not above the last; with an empty-sequence entry it is the prologue rule.
      {"after another entry", false, prologue(10),
       ReplayError{ReplayError::SequenceNotIncreasing{0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReplayLog log;
    // Sequence 0 here meets the prologue's own 0, which is not above it, hence the expected
    // SequenceNotIncreasing{0, 0}.
    if (!c.log_empty) log.commands.push_back(command(0));
    const size_t before = log.commands.size();
    EXPECT_EQ(append_error(log, c.entry), c.error);
    // A refused entry must leave the log at its old length, and an accepted one adds exactly one.
    EXPECT_EQ(log.commands.size(), before + (c.error ? 0 : 1));
  }
}

// Sequence 5 is above the stored 0, so the order check passes and the prologue rule gives the
// refusal. Together with the last case of PrologueRules this pins which check answers first.
TEST(ReplayLogAppend, PrologueAfterACommandWithALowerSequenceIsInvalid) {
  ReplayLog log;
  log.commands.push_back(command(0));
  QueuedWorldCommand late = prologue(10);
  late.sequence = 5;
  EXPECT_EQ(append_error(log, late), ReplayError{ReplayError::InvalidScenarioPrologue{}});
}

TEST(ReplayLogAppend, SequenceMustRise) {
  ReplayLog log;
  ASSERT_TRUE(log.append(command(7)));
  // An equal sequence is refused too, not just a lower one. The refusal leaves 7 as the last
  // sequence, so 8 is accepted below.
  const auto err = append_error(log, command(7));
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, (ReplayError{ReplayError::SequenceNotIncreasing{7, 7}}));
  EXPECT_EQ(err->debug_text(), "SequenceNotIncreasing { previous: 7, next: 7 }");
  EXPECT_TRUE(log.append(command(8)));
  EXPECT_EQ(log.commands.size(), 2u);
}

TEST(ReplayLogAppend, MillionthCommandIsTheLast) {
  ReplayLog log;
  // Fills the log to one below its limit without a call to append for each entry. The last entry
  // then gets sequence 5, so that 6 and 7 both rise.
  log.commands.resize(REPLAY_COMMANDS_MAX - 1);
  log.commands.back().sequence = 5;
  EXPECT_TRUE(log.append(command(6)));
  // 7 would be a valid next sequence, so the full log is the only reason left to refuse it.
  EXPECT_EQ(append_error(log, command(7)), ReplayError{ReplayError::TooManyCommands{}});
  EXPECT_EQ(log.commands.size(), REPLAY_COMMANDS_MAX);
}

TEST(ReplayError, DebugTextsAndReceipts) {
  using records::CommandOutcome;
  const struct {
    ReplayError error;
    const char* debug;
    const char* message;
    CommandOutcome code;
  } cases[] = {
      {{ReplayError::UnsupportedSchema{2}},
       "UnsupportedSchema(2)",
       "replay log is not writable by this build",
       CommandOutcome::Unsupported},
      {{ReplayError::TooManyCommands{}},
       "TooManyCommands",
       "replay command limit reached",
       CommandOutcome::RejectedInputLimit},
      {{ReplayError::SequenceNotIncreasing{9, 3}},
       "SequenceNotIncreasing { previous: 9, next: 3 }",
       "replay command sequence is not increasing",
       CommandOutcome::RejectedSequence},
      {{ReplayError::InvalidScenarioPrologue{}},
       "InvalidScenarioPrologue",
       "replay scenario context is invalid",
       CommandOutcome::Unsupported},
      {{ReplayError::ScenarioTooLarge{}},
       "ScenarioTooLarge",
       "replay scenario context is invalid",
       CommandOutcome::Unsupported},
      {{ReplayError::Decode{"bad \"x\"\n\x01"}},
       R"(Decode("bad \"x\"\n\u{1}"))",
       "replay log is not writable by this build",
       CommandOutcome::Unsupported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.debug);
    EXPECT_EQ(c.error.debug_text(), c.debug);
    const records::CommandReceipt r = replay_refusal_receipt(c.error, 42);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.sequence, 42u);
  }
}

TEST(ReplayOrigin, SourceOfEachOrigin) {
  // Indexed by origin: 3 and 5 give source 4, 4 gives source 5, and the other origins below 8 give
  // 0.
  const uint8_t expected[] = {0, 0, 0, 4, 5, 4, 0, 0};
  for (uint8_t origin = 0; origin < 8; ++origin) {
    SCOPED_TRACE(testing::Message() << "origin=" << int{origin});
    EXPECT_EQ(static_cast<uint8_t>(record_source_of_origin(origin)), expected[origin]);
  }
  // The largest origin byte lies far beyond the table and must also fall back to source 0.
  EXPECT_EQ(record_source_of_origin(255), static_cast<causality::RecordSource>(0));
}

}  // namespace
}  // namespace velmora::app
