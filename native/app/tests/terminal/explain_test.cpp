/*
 * Feeds raw argument text to explain_record over small in-memory causal stores and checks the
 * title, body, severity and canonical text of the reply. A store numbers records in the order they
 * are appended, starting from its first sequence number, so each expected "#n" depends on the
 * append order in the test. Causes refer to those same numbers, which is why a cause is appended
 * before the record that cites it.
 */
#include "explain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "view_test_support.h"

namespace velmora::app {
namespace {

using causality::CausalRecordDraft;
using causality::CausalStore;
using records::ReplySeverity;
using records::TerminalReply;
using testing_support::builtin;

// The draft holds no sequence number, since the store assigns one on append. Entries in causes
// must therefore be numbers the caller has worked out from the append order.
CausalRecordDraft task_changed(uint64_t tick, std::vector<uint64_t> causes = {}) {
  CausalRecordDraft d;
  d.tick = tick;
  d.subject = {records::SubjectKind::Ant, 1};
  d.outcome = causality::CausalOutcome::TaskChanged;
  d.stage = causality::AuditStage::Changed;
  d.causes = std::move(causes);
  d.confidence = 1.0f;
  return d;
}

// A store whose next record is `first_seq`.
CausalStore store_from(uint64_t first_seq) { return CausalStore::create({}, 2048, first_seq); }

// Asks for colony 1 while colony 1 is also the active one, so the lookup goes to the given store
// and the dormant map can be null.
TerminalReply explain(const CausalStore& store, std::string_view argument) {
  return explain_record(argument, 1, {1, &store, nullptr}, builtin());
}

TEST(ExplainRecord, ARecordWithAndWithoutFactors) {
  CausalStore store = store_from(41);
  store.append(task_changed(590));  // 41
  // Citing 41 makes that record the child line of 42, indented by two spaces in the expected tree.
  CausalRecordDraft with_factor = task_changed(600, {41});
  // Only the factor's name and first number reach the body, as energy=0.25; the 0.3 and 0.8 must
  // not appear there.
  with_factor.factors = {{"energy", 0.25f, 0.3f, 0.8f}};
  store.append(with_factor);            // 42
  store.append(task_changed(1234567));  // 43

  // A leading plus and leading zeros are accepted: "+43" and "0043" both resolve to record 43 in
  // the title, while the canonical text keeps the argument exactly as typed. Ticks are printed
  // without digit grouping, as 1234567 shows.
  const struct {
    const char* argument;
    const char* title;
    const char* body;
  } cases[] = {
      {"42", "Causal tree 42",
       "#42 Task changed (changed) at tick 600 - energy=0.25\n"
       "  #41 Task changed (changed) at tick 590"},
      {"43", "Causal tree 43", "#43 Task changed (changed) at tick 1234567"},
      {"+43", "Causal tree 43", "#43 Task changed (changed) at tick 1234567"},
      {"0043", "Causal tree 43", "#43 Task changed (changed) at tick 1234567"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    const TerminalReply reply = explain(store, c.argument);
    EXPECT_EQ(reply.title, c.title);
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.severity, ReplySeverity::Informational);
    EXPECT_EQ(reply.canonical, "explain " + std::string(c.argument));
  }
}

TEST(ExplainRecord, MissingRecordsAndColonies) {
  CausalStore store;
  store.append(task_changed(1));
  // The dormant store would number its first record 7 but holds none. Record 1 exists in the
  // active store, so a lookup for colony 2 that fell back to that store would find it and fail the
  // test.
  const std::map<uint32_t, CausalStore> dormant = {{2, store_from(7)}};
  // Zero and 18446744073709551615, the largest uint64_t, are well-formed ids that match no record.
  // They must give a warning about missing history, not the parse error.
  const struct {
    const char* argument;
    uint32_t colony;
    const char* body;
  } cases[] = {
      {"0", 1, "#0 missing from retained history"},
      {"18446744073709551615", 1, "#18446744073709551615 missing from retained history"},
      {"1", 2, "#1 missing from retained history"},  // the dormant colony's store is empty
      {"1", 3, "#1 missing from retained history"},  // no colony 3 at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.argument << " in colony " << c.colony);
    const TerminalReply reply =
        explain_record(c.argument, c.colony, {1, &store, &dormant}, builtin());
    EXPECT_EQ(reply.title, "History unavailable");
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.severity, ReplySeverity::Warning);
    EXPECT_EQ(reply.canonical, "explain " + std::string(c.argument));
  }
}

TEST(ExplainRecord, RejectsAnythingButDigits) {
  const CausalStore store;
  // 18446744073709551616 is one above the uint64_t maximum. It must be rejected, because wrapping
  // would turn it into 0 and produce the missing-record reply instead.
  for (const char* argument : {"", "+", "-1", "4a", " 4", "4 ", "#42", "++4", "0x10",
                               "18446744073709551616", "99999999999999999999999"}) {
    SCOPED_TRACE(testing::Message() << "'" << argument << "'");
    const TerminalReply reply = explain(store, argument);
    EXPECT_EQ(reply.title, "Explanation request rejected");
    EXPECT_EQ(reply.body,
              "please use a numeric causal record id from `why`, for example `explain 42`");
    EXPECT_EQ(reply.severity, ReplySeverity::Error);
    EXPECT_EQ(reply.canonical, "explain " + std::string(argument));
  }
}

TEST(ExplainRecord, DeepChainsIndentAtMostTwelveSpaces) {
  CausalStore store;
  store.append(task_changed(1));
  // Record n cites n-1, so asking for 7 walks a single chain down to 1.
  for (uint64_t seq = 2; seq <= 7; ++seq) store.append(task_changed(seq, {seq - 1}));
  const TerminalReply reply = explain(store, "7");
  // Each level adds two spaces, so record 7 has none and record 1, six levels down, has twelve.
  // Record 1 is in the store, yet at that depth its details give way to the truncation note.
  const std::string expected =
      "#7 Task changed (changed) at tick 7\n"
      "  #6 Task changed (changed) at tick 6\n"
      "    #5 Task changed (changed) at tick 5\n"
      "      #4 Task changed (changed) at tick 4\n"
      "        #3 Task changed (changed) at tick 3\n"
      "          #2 Task changed (changed) at tick 2\n"
      "            #1 ancestry truncated";
  EXPECT_EQ(reply.body, expected);
}

// Each record cites the one before it a hundred times: uncapped, the answer would run to
// 100^5 lines.
TEST(ExplainRecord, ACraftedHistoryGivesABoundedAnswer) {
  CausalStore store;
  store.append(task_changed(1));
  for (uint64_t seq = 2; seq <= 8; ++seq) {
    store.append(task_changed(seq, std::vector<uint64_t>(100, seq - 1)));
  }
  const TerminalReply reply = explain(store, "8");
  // The body has no newline after its last line, so the line count is the number of newlines plus
  // one.
  const auto lines =
      static_cast<size_t>(std::count(reply.body.begin(), reply.body.end(), '\n')) + 1;
  // Only an upper bound is checked, so this test does not fix which of the repeated causes are
  // printed.
  EXPECT_LE(lines, causality::MAX_CAUSE_TREE_NODES);
  EXPECT_EQ(reply.severity, ReplySeverity::Informational);
}

}  // namespace
}  // namespace velmora::app
