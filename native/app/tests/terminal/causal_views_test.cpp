/*
 * Checks the path from a typed why or explain line to the reply it gets. The subject tests parse a
 * line and turn its words into a kind and a 64-bit id, the filter test turns a word into an
 * outcome, and the view tests hand such values to why_view over hand-built stores. The WhyView
 * fixture fills one active store in a fixed order, and the record numbers in the expected bodies
 * depend on that order. explain_view is tested last, over an empty store.
 */
#include "causal_views.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "causal_store.h"
#include "command_parser.h"
#include "view_test_support.h"

namespace velmora::app {
namespace {

using causality::CausalOutcome;
using causality::CausalRecordDraft;
using causality::CausalStore;
using causality::RecordSource;
using causality::RecordTier;
using records::ReplySeverity;
using records::SubjectKind;
using records::SubjectRef;
using records::TerminalReply;
using testing_support::builtin;
using testing_support::parsed_command;

// Uses EXPECT because a gtest ASSERT cannot return from a function with a result. If the line is
// not a why command, the failure is recorded here and the early return avoids the null pointer;
// the Unavailable it returns cannot make a refusal case pass unnoticed.
Result<SubjectRef, WhySubjectError> subject_of(std::string_view line) {
  const command::TerminalCommand command = parsed_command(line);
  const auto* why = command.get<command::WhyCommand>();
  EXPECT_NE(why, nullptr) << line;
  if (why == nullptr) return Fail{WhySubjectError::Unavailable};
  return why_subject(why->subject);
}

TEST(WhySubject, ReadsEachKindOfId) {
  // The ids are worked out by hand. A tile is x + y * 65536, so 3,4 gives 3 + 262144 = 262147. An
  // ant or queen a:b is a * 2^32 + b, so 2:7 gives 8589934592 + 7, while W-1f is read as
  // hexadecimal 31. Food, corpse and item share one kind, and a leading plus is accepted up to the
  // largest 64-bit value.
  const struct {
    const char* line;
    SubjectRef subject;
  } cases[] = {
      {"why tile 3,4", {SubjectKind::Tile, 262147}},
      {"why tile 65535,65535", {SubjectKind::Tile, 65535ull + 65535ull * 65536ull}},
      {"why ant 2:7", {SubjectKind::Ant, 8589934599ull}},
      {"why queen 0:1", {SubjectKind::Ant, 1}},
      {"why ant W-1f", {SubjectKind::Ant, 31}},
      {"why brood 4294967296", {SubjectKind::Brood, 4294967296ull}},
      {"why brood +18446744073709551615", {SubjectKind::Brood, 18446744073709551615ull}},
      {"why food 5", {SubjectKind::Item, 5}},
      {"why corpse 6", {SubjectKind::Item, 6}},
      {"why item 7", {SubjectKind::Item, 7}},
      {"why predator 8", {SubjectKind::Predator, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto subject = subject_of(c.line);
    ASSERT_TRUE(subject);
    EXPECT_EQ(*subject, c.subject);
  }
}

TEST(WhySubject, RefusesWhatHistoryCannotName) {
  // Two refusals are kept apart: Unavailable for a kind of subject that has no history, Unreadable
  // for a known kind whose id does not read. The long brood number is 2^64, one past the largest
  // id, and 1:4294967296 has a second part of 2^32, which no longer fits the low half of an ant
  // id.
  const struct {
    const char* line;
    WhySubjectError error;
  } cases[] = {
      {"why chamber 2", WhySubjectError::Unavailable},
      {"why entity 3", WhySubjectError::Unavailable},
      {"why nest", WhySubjectError::Unavailable},
      {"why brood x", WhySubjectError::Unreadable},
      {"why brood 18446744073709551616", WhySubjectError::Unreadable},
      {"why predator -1", WhySubjectError::Unreadable},
      {"why item +", WhySubjectError::Unreadable},
      {"why ant 7", WhySubjectError::Unreadable},
      {"why ant 1:4294967296", WhySubjectError::Unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto subject = subject_of(c.line);
    ASSERT_FALSE(subject);
    EXPECT_EQ(subject.error(), c.error);
  }
}

TEST(WhyOutcomeFilter, ReadsOutcomeWords) {
  // Letter case is ignored and a hyphen counts as an underscore, but a space does not, so
  // Colony-Loss reads and "colony loss" gives nothing. Several words may name one outcome, as
  // birth and eclosion do.
  const struct {
    const char* word;
    std::optional<CausalOutcome> outcome;
  } cases[] = {
      {"eclosion", CausalOutcome::Eclosion},
      {"birth", CausalOutcome::Eclosion},
      {"Colony-Loss", CausalOutcome::ColonyExtinct},
      {"colony_extinct", CausalOutcome::ColonyExtinct},
      {"UI-Transition", CausalOutcome::UiTransition},
      {"action", CausalOutcome::Action},
      {"spoilage", CausalOutcome::FoodSpoiled},
      {"route_abandoned", CausalOutcome::RouteAbandoned},
      {"nonsense", std::nullopt},
      {"", std::nullopt},
      {"colony loss", std::nullopt},
      {"role_changed", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(parse_outcome_filter(c.word), c.outcome);
  }
}

constexpr SubjectRef TILE{SubjectKind::Tile, 262147};

// Leaves source, tier, factors and related subjects at their defaults, so a test sets just the
// field it is about.
CausalRecordDraft draft(uint64_t tick, CausalOutcome outcome, SubjectRef subject = TILE) {
  CausalRecordDraft d;
  d.tick = tick;
  d.subject = subject;
  d.outcome = outcome;
  d.confidence = 1.0f;
  return d;
}

// Records about the tile of "why tile 3,4", the world being at tick 100:
//   1 tick 10  task changed, simulation, two factors
//   2 tick 20  the tile among the related subjects of an ant's death
//   3 tick 30  a backend operation (backend source)
//   4 tick 40  a diagnostic record, diagnostic tier
//   5 tick 150 an eclosion, after the current tick
class WhyView : public ::testing::Test {
 protected:
  // The order of the appends is what numbers the records #1 to #5; inserting one in the middle
  // shifts the numbers expected in the reply bodies.
  void SetUp() override {
    CausalRecordDraft first = draft(10, CausalOutcome::TaskChanged);
    first.factors = {{"energy", 0.25f, std::nullopt, 0.9f}, {"health", 0.5f, std::nullopt, 0.5f}};
    store.append(first);
    CausalRecordDraft death = draft(20, CausalOutcome::Death, {SubjectKind::Ant, 9});
    // The record's own subject is ant 9, so a query for the tile can find it only through this
    // list.
    death.related = {TILE};
    store.append(death);
    CausalRecordDraft backend = draft(30, CausalOutcome::BackendOperation);
    backend.source = RecordSource::Backend;
    store.append(backend);
    CausalRecordDraft diagnostic = draft(40, CausalOutcome::Diagnostic);
    diagnostic.tier = RecordTier::Diagnostic;
    store.append(diagnostic);
    store.append(draft(150, CausalOutcome::Eclosion));
  }

  // The view names colony 1 as the active one, so colony 1 reads store and another number is
  // looked up in dormant.
  TerminalReply why(SubjectRef subject, std::optional<CausalOutcome> filter, uint32_t colony = 1) {
    return why_view(subject, filter, NOW, colony, {1, &store, &dormant}, builtin());
  }

  static constexpr uint64_t NOW = 100;
  CausalStore store;
  std::map<uint32_t, CausalStore> dormant;
};

TEST_F(WhyView, ShowsTheNewestMatchingRecord) {
  const struct {
    const char* name;
    std::optional<CausalOutcome> filter;
    const char* title;
    const char* body;
  } cases[] = {
      // Newest first: past the record after tick 100, the diagnostic and the backend ones.
      {"any", std::nullopt, "Why Death", "record #2 - "},
      {"backend", CausalOutcome::BackendOperation, "Why Backend operation", "record #3 - "},
      {"diagnostic", CausalOutcome::Diagnostic, "Why Diagnostic", "record #4 - "},
      {"task changed", CausalOutcome::TaskChanged, "Why Task changed",
       "record #1 - energy=0.25; health=0.50"},
  };
  // An unfiltered query passes over #5, #4 and #3 and lands on #2, while naming the outcome brings
  // #3 or #4 back. Factors print with two decimals, joined by semicolons; #2 has none, so its body
  // ends right after the dash.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalReply reply = why(TILE, c.filter);
    EXPECT_EQ(reply.title, c.title);
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.severity, ReplySeverity::Success);
    EXPECT_EQ(reply.canonical, std::nullopt);
  }
}

TEST_F(WhyView, NeverInventsHistory) {
  // Colony 2 gets an empty store and colony 3 none at all, so both ways of having no history must
  // give the same reply. Tile 262148 is 4,4, the neighbour of the recorded tile.
  dormant.emplace(2, CausalStore{});
  const struct {
    const char* name;
    SubjectRef subject;
    std::optional<CausalOutcome> filter;
    uint32_t colony;
  } cases[] = {
      {"unknown subject", {SubjectKind::Tile, 262148}, std::nullopt, 1},
      {"same id, other kind", {SubjectKind::Brood, 262147}, std::nullopt, 1},
      {"outcome only after now", TILE, CausalOutcome::Eclosion, 1},
      {"outcome never recorded", TILE, CausalOutcome::Injury, 1},
      {"dormant colony without it", TILE, std::nullopt, 2},
      {"colony without a store", TILE, std::nullopt, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalReply reply = why(c.subject, c.filter, c.colony);
    EXPECT_EQ(reply.title, "History unavailable");
    EXPECT_EQ(reply.body, "no retained causal record matches that subject and time");
    EXPECT_EQ(reply.severity, ReplySeverity::Warning);
    EXPECT_EQ(reply.canonical, std::nullopt);
  }
}

TEST_F(WhyView, ARecordAfterTheCurrentTickNeverShows) {
  // A store with a single record at tick 101 pins the boundary: at tick 100 it is hidden, at 101
  // it shows, so a record of the current tick counts. The dormant map may be null here because
  // colony 1 is the active one.
  CausalStore only_future;
  only_future.append(draft(101, CausalOutcome::TaskChanged));
  const TerminalReply reply =
      why_view(TILE, std::nullopt, NOW, 1, {1, &only_future, nullptr}, builtin());
  EXPECT_EQ(reply.title, "History unavailable");
  const TerminalReply at_tick =
      why_view(TILE, std::nullopt, 101, 1, {1, &only_future, nullptr}, builtin());
  EXPECT_EQ(at_tick.title, "Why Task changed");
}

TEST_F(WhyView, ReadsADormantColonysStore) {
  CausalStore other;
  other.append(draft(5, CausalOutcome::Injury));
  // Records are numbered per store, so this one is #1 again. The title tells it from #1 of the
  // active store, which is a task change.
  dormant.emplace(2, std::move(other));
  const TerminalReply reply = why(TILE, std::nullopt, 2);
  EXPECT_EQ(reply.title, "Why Injury");
  EXPECT_EQ(reply.body, "record #1 - ");
}

TEST(ExplainView, RoutesToTheExplainTree) {
  const CausalStore fresh;
  const CausalStoresView stores{1, &fresh, nullptr};
  const struct {
    const char* line;
    const char* title;
    const char* body;
    ReplySeverity severity;
  } cases[] = {
      {"explain 4x", "Explanation request rejected", nullptr, ReplySeverity::Error},
      {"explain +999999", "History unavailable", "#999999 missing from retained history",
       ReplySeverity::Warning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const command::TerminalCommand command = parsed_command(c.line);
    const auto* explain = command.get<command::ExplainCommand>();
    ASSERT_NE(explain, nullptr);
    const TerminalReply reply = explain_view(*explain, stores, builtin());
    EXPECT_EQ(reply.title, c.title);
    // A null body marks a reply whose wording is not checked; comparing a string with a null
    // pointer would be undefined.
    if (c.body != nullptr) {
      EXPECT_EQ(reply.body, c.body);
    }
    EXPECT_EQ(reply.severity, c.severity);
    EXPECT_EQ(reply.canonical, c.line);
  }
}

}  // namespace
}  // namespace velmora::app
