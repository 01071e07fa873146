#include "block_summary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "causality_test_support.h"

namespace velmora::causality {
namespace {

constexpr uint64_t EVERY_TICK = UINT64_MAX;
const SubjectRef SUMMARY_ANT{SubjectKind::Ant, 7};
const SubjectRef SUMMARY_TILE = test::tile_subject(3, 4);

CausalRecord summary_head(uint64_t seq, uint64_t tick, SubjectRef subject, CausalOutcome outcome,
                          std::vector<SubjectRef> related = {},
                          RecordSource source = RecordSource::Simulation) {
  CausalRecord r;
  r.seq = seq;
  r.tick = tick;
  r.subject = subject;
  r.outcome = outcome;
  r.related = std::move(related);
  r.source = source;
  return r;
}

BlockSummary summary_of(const std::vector<CausalRecord>& records) {
  BlockSummaryBuilder builder;
  for (const CausalRecord& r : records) builder.add(r);
  return builder.take();
}

// A summary never rules out a block holding a record that answers, and rules it out for each
// reason no record of it can: the subject, the outcome filter, the tick, or the subject and
// outcome only at ticks after the query's.
TEST(BlockSummary, RulesOutOnlyBlocksNoRecordOfWhichAnswers) {
  const std::vector<CausalRecord> block = {
      summary_head(9, 50, SUMMARY_ANT, CausalOutcome::TaskChanged, {SUMMARY_TILE}),
      summary_head(4, 70, {SubjectKind::Ant, 8}, CausalOutcome::Death),
      summary_head(6, 90, {SubjectKind::Item, 2}, CausalOutcome::BackendOperation, {},
                   RecordSource::Backend),
      summary_head(12, 5000, SUMMARY_ANT, CausalOutcome::Eclosion),
  };
  const BlockSummary summary = summary_of(block);
  EXPECT_EQ(summary.min_seq(), 4u);
  const struct {
    const char* what;
    WhyQuery query;
  } cases[] = {
      {"its subject", {SUMMARY_ANT, EVERY_TICK, std::nullopt}},
      {"a related subject", {SUMMARY_TILE, EVERY_TICK, std::nullopt}},
      {"at the least tick", {SUMMARY_ANT, 50, std::nullopt}},
      {"an outcome one record has", {{SubjectKind::Ant, 8}, EVERY_TICK, CausalOutcome::Death}},
      {"a bookkeeping outcome asked for",
       {{SubjectKind::Item, 2}, 90, CausalOutcome::BackendOperation}},
      {"an unknown subject", {{SubjectKind::Ant, 99}, EVERY_TICK, std::nullopt}},
      {"an unknown tile", {test::tile_subject(9, 9), EVERY_TICK, std::nullopt}},
      {"before every record", {SUMMARY_ANT, 49, std::nullopt}},
      {"an outcome no record has", {SUMMARY_ANT, EVERY_TICK, CausalOutcome::Injury}},
      {"an outcome another subject's record has", {SUMMARY_ANT, EVERY_TICK, CausalOutcome::Death}},
      {"an outcome in a later tick band only", {SUMMARY_ANT, 1000, CausalOutcome::Eclosion}},
      {"an outcome at its tick", {SUMMARY_ANT, 5000, CausalOutcome::Eclosion}},
      {"only bookkeeping records", {{SubjectKind::Item, 2}, EVERY_TICK, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool answers = false;
    for (const CausalRecord& r : block) answers = answers || may_answer(r, c.query);
    EXPECT_EQ(summary.may_answer(c.query), answers);
  }
  // Made by no block, a summary rules nothing out.
  EXPECT_TRUE(BlockSummary().may_answer({{SubjectKind::Ant, 99}, 0, CausalOutcome::Injury}));
}

// Records are taken in any order: runs of one subject's records, each after one alike, give the
// summary of the same records taken round the subjects, where no record follows one alike.
TEST(BlockSummary, RunsOfOneSubjectGiveTheSummaryOfAnyOrder) {
  const std::vector<SubjectRef> subjects = {SUMMARY_ANT, SUMMARY_TILE, {SubjectKind::Ant, 9}};
  std::vector<std::vector<CausalRecord>> runs(subjects.size());
  uint64_t seq = 1000;
  for (size_t k = 0; k < 60; ++k) {
    for (size_t s = 0; s < subjects.size(); ++s) {
      // Now and then another outcome, a later tick band, a bookkeeping source or related subjects.
      const CausalOutcome outcome = k % 17 == 5 ? CausalOutcome::Death : CausalOutcome::TaskChanged;
      const uint64_t tick = k < 40 ? 60 - k : 3000 + k;
      const RecordSource source = k % 23 == 7 ? RecordSource::Backend : RecordSource::Simulation;
      std::vector<SubjectRef> related;
      if (k % 13 == 3) related = {test::tile_subject(k, 1)};
      runs[s].push_back(summary_head(seq--, tick, subjects[s], outcome, related, source));
    }
  }
  std::vector<CausalRecord> in_runs;
  std::vector<CausalRecord> round;
  for (const auto& run : runs) in_runs.insert(in_runs.end(), run.begin(), run.end());
  for (size_t k = 0; k < runs[0].size(); ++k) {
    for (const auto& run : runs) round.push_back(run[k]);
  }
  EXPECT_TRUE(summary_of(in_runs) == summary_of(round));
  EXPECT_EQ(summary_of(in_runs).min_seq(), seq + 1);
}

// The filter takes 8 bits per distinct key between 8 bytes and 4 KiB, and keeps a subject it
// holds from being ruled out at every size it is folded to, while ruling out most others.
TEST(BlockSummary, SizesItsFilterToItsDistinctSubjects) {
  const struct {
    uint64_t subjects;
    uint64_t records_each;
    size_t bytes;
    uint64_t most_let_through;  // of 10,000 subjects the block does not name
  } cases[] = {
      // Identical records: two keys, the outcome and no filter.
      {1, 4096, 8, 1000},
      {4, 1000, 8, 1000},
      // 200 keys, 1,600 bits rounded up: about 3 in 100 let through.
      {100, 40, 256, 1000},
      // Beyond the largest size.
      {4096, 1, 4096, 2500},
      // A block of long related lists fills its filter.
      {20000, 1, 4096, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.subjects << " subjects");
    BlockSummaryBuilder builder;
    for (uint64_t i = 0; i < c.subjects; ++i) {
      for (uint64_t k = 0; k < c.records_each; ++k) {
        builder.add(
            summary_head(i + 1, 1, {SubjectKind::Ant, i * 977}, CausalOutcome::TaskChanged));
      }
    }
    const BlockSummary summary = builder.take();
    EXPECT_EQ(summary.filter_bytes(), c.bytes);
    for (uint64_t i = 0; i < c.subjects; ++i) {
      ASSERT_TRUE(summary.may_answer({{SubjectKind::Ant, i * 977}, EVERY_TICK, std::nullopt}));
    }
    uint64_t let_through = 0;
    constexpr uint64_t PROBED = 10000;
    for (uint64_t i = 0; i < PROBED; ++i) {
      let_through +=
          summary.may_answer({{SubjectKind::Ant, i * 977 + 1}, EVERY_TICK, std::nullopt});
    }
    EXPECT_LE(let_through, c.most_let_through);
  }
  // The builder starts afresh after each take.
  BlockSummaryBuilder builder;
  builder.add(summary_head(1, 1, SUMMARY_ANT, CausalOutcome::Death));
  (void)builder.take();
  builder.add(summary_head(2, 5, SUMMARY_TILE, CausalOutcome::TaskChanged));
  const BlockSummary second = builder.take();
  EXPECT_EQ(second.min_seq(), 2u);
  EXPECT_FALSE(second.may_answer({SUMMARY_ANT, EVERY_TICK, CausalOutcome::Death}));
  EXPECT_FALSE(second.may_answer({SUMMARY_TILE, 4, std::nullopt}));
}

}  // namespace
}  // namespace velmora::causality
