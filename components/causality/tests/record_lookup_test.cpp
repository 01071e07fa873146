#include "record_lookup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "causal_store.h"
#include "causality_test_support.h"
#include "encoding/compact_codec.h"

namespace velmora::causality {
namespace {

constexpr uint64_t GREATEST_SEQ = std::numeric_limits<uint64_t>::max();

// A record whose tick tells it apart from every other record of its fixture, so that which of
// two records sharing a seq was found shows in the comparison.
CausalRecord tagged_record(uint64_t seq, RecordTier tier, uint64_t tag) {
  CausalRecord r;
  r.seq = seq;
  r.tick = tag;
  r.subject = {SubjectKind::Ant, seq % 7};
  r.tier = tier;
  r.confidence = 1.0f;
  r.event_name = "x";
  return r;
}

// A store restored from a saved form holding `seqs` in the given tiers and order.
struct SavedStore {
  uint64_t diagnostic_capacity = DEFAULT_DIAGNOSTIC_CAPACITY;
  uint64_t frame_capacity = DEFAULT_FRAME_CAPACITY;
  uint64_t next_seq = 1;
  std::vector<CausalRecord> records;

  SavedStore& add(RecordTier tier, const std::vector<uint64_t>& seqs) {
    for (uint64_t seq : seqs) records.push_back(tagged_record(seq, tier, 1000 + records.size()));
    return *this;
  }
  SavedStore& add_run(RecordTier tier, uint64_t first, uint64_t count) {
    for (uint64_t seq = first; seq < first + count; ++seq) add(tier, {seq});
    return *this;
  }

  CausalStore restore() const {
    return test::restored_store(records, next_seq, diagnostic_capacity, frame_capacity);
  }
};

CausalRecordDraft lookup_draft(RecordTier tier, uint64_t tick) {
  CausalRecordDraft d;
  d.tick = tick;
  d.subject = {SubjectKind::Ant, tick % 7};
  d.tier = tier;
  d.confidence = 1.0f;
  d.outcome = CausalOutcome::TaskChanged;
  return d;
}

// Which record a lookup or the walk gave, by seq and tag.
std::string answer_of(const CausalRecord* r) {
  if (r == nullptr) return "none";
  return std::to_string(r->seq) + "@" + std::to_string(r->tick);
}
std::string answer_of(const std::shared_ptr<const CausalRecord>& r) { return answer_of(r.get()); }
std::string answer_of(const std::optional<CausalRecord>& r) { return answer_of(r ? &*r : nullptr); }

// Every seq in `probes` is found as the walk finds it.
void expect_walk_answers(const CausalStore& store, const std::vector<uint64_t>& probes) {
  RecordLookup lookup(store);
  for (uint64_t seq : probes) {
    SCOPED_TRACE(testing::Message() << "seq=" << seq);
    EXPECT_EQ(answer_of(lookup.find(seq)), answer_of(find_record_by_walk(store, seq)));
  }
}

struct SourceOrder {
  bool kept;
  bool diagnostic;
  bool frame;
};

void expect_order(const CausalStore& store, SourceOrder order) {
  const RecordLookup lookup(store);
  EXPECT_EQ(lookup.ascending(LookupSource::Kept), order.kept);
  EXPECT_EQ(lookup.ascending(LookupSource::Diagnostic), order.diagnostic);
  EXPECT_EQ(lookup.ascending(LookupSource::Frame), order.frame);
}

// Seqs 1..9,000 appended, every 97th diagnostic and every 89th a frame record. Durable records
// are archived up to seq 4,187 (a block of 4,096 ending at 4,186, then a block of one) and
// queued from 4,188 on.
CausalStore appended_store() {
  CausalStore store;
  for (uint64_t i = 1; i <= 9000; ++i) {
    RecordTier tier = RecordTier::Durable;
    if (i % 97 == 0) tier = RecordTier::Diagnostic;
    if (i % 89 == 0) tier = RecordTier::Frame;
    store.append(lookup_draft(tier, i));
  }
  return store;
}

TEST(RecordLookup, AgreesWithTheWalk) {
  // Restored out of order: seqs 11 and 5,001 swapped, so that 5,001 is archived in the first
  // block and 11 is queued.
  SavedStore swapped_archive;
  swapped_archive.add_run(RecordTier::Durable, 1, 9000);
  std::swap(swapped_archive.records[10], swapped_archive.records[5000]);

  // Rings out of order, a seq held by all three sources, a seq twice in one ring, and a seq (22)
  // that the frame ring yields before the diagnostic ring, held back there behind 30.
  SavedStore disordered_rings;
  disordered_rings.add_run(RecordTier::Durable, 1, 20)
      .add(RecordTier::Diagnostic, {30, 25, 5, 12, 25, 40, 22})
      .add(RecordTier::Frame, {7, 22, 50, 12, 3, 41});

  // Every source ascending, with seqs shared between them and repeated in the kept source.
  SavedStore shared_seqs;
  shared_seqs.add(RecordTier::Durable, {2, 4, 4, 9})
      .add(RecordTier::Diagnostic, {4, 6, 9})
      .add(RecordTier::Frame, {1, 4, 9, 9});

  // A save whose next seq lies below its records: appends after the restore go out of order.
  SavedStore low_next;
  low_next.add_run(RecordTier::Durable, 100, 5).add_run(RecordTier::Frame, 200, 3);
  low_next.next_seq = 1;
  CausalStore appended_after_restore = low_next.restore();
  appended_after_restore.append(lookup_draft(RecordTier::Durable, 1));
  appended_after_restore.append(lookup_draft(RecordTier::Frame, 2));

  std::vector<uint64_t> every_small_seq;
  for (uint64_t seq = 0; seq <= 60; ++seq) every_small_seq.push_back(seq);
  every_small_seq.push_back(GREATEST_SEQ);

  const struct {
    const char* what;
    const CausalStore store;
    SourceOrder order;
    std::vector<uint64_t> probes;
  } cases[] = {
      {"appended, archive and queue",
       appended_store(),
       {true, true, true},
       // Missing, first, block edges, archived and queued neighbours, ring seqs, last, past it.
       {0, 1, 2, 89, 97, 4186, 4187, 4188, 4189, 8633, 8999, 9000, 9001, GREATEST_SEQ}},
      {"restored with a swap across archive blocks",
       swapped_archive.restore(),
       {false, true, true},
       {0, 1, 10, 11, 12, 4096, 4904, 4905, 5000, 5001, 5002, 8000, 9000, 9001}},
      {"restored with rings out of order",
       disordered_rings.restore(),
       {true, false, false},
       every_small_seq},
      {"restored with seqs shared by sources",
       shared_seqs.restore(),
       {true, true, true},
       every_small_seq},
      {"appended after a restore with a low next seq",
       std::move(appended_after_restore),
       {false, true, false},
       every_small_seq},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_order(c.store, c.order);
    std::vector<uint64_t> probes = c.probes;
    if (c.store.record_count() < 100) {
      for (uint64_t seq = 100; seq <= 210; ++seq) probes.push_back(seq);
    }
    expect_walk_answers(c.store, probes);
  }
}

// Small stores of random seqs in random tiers, rings with small capacities so that restoring
// trims them: the lookup must find what the walk finds for every seq they could hold.
TEST(RecordLookup, AgreesWithTheWalkOnRandomStores) {
  std::mt19937_64 rng(0x5eed);
  const RecordTier tiers[] = {RecordTier::Durable, RecordTier::Diagnostic, RecordTier::Frame};
  for (int round = 0; round < 300; ++round) {
    SavedStore saved;
    saved.diagnostic_capacity = 1 + rng() % 6;
    saved.frame_capacity = 1 + rng() % 6;
    const uint64_t count = rng() % 24;
    for (uint64_t i = 0; i < count; ++i) saved.add(tiers[rng() % 3], {rng() % 10});
    const CausalStore store = saved.restore();
    SCOPED_TRACE(testing::Message() << "round=" << round);
    std::vector<uint64_t> probes;
    for (uint64_t seq = 0; seq <= 10; ++seq) probes.push_back(seq);
    expect_walk_answers(store, probes);
  }
}

TEST(RecordLookup, InflatesABlockOnlyForSeqsWithinIt) {
  const CausalStore store = appended_store();
  const struct {
    const char* what;
    std::vector<uint64_t> seqs;
    uint64_t inflations;
  } cases[] = {
      {"queued records only", {9000, 8000, 4188}, 0},
      {"past every seq", {9001, GREATEST_SEQ}, 0},
      {"back and forth in one block", {1, 4186, 2, 3000, 1}, 1},
      {"two blocks, each once in turn", {1, 4187, 4188}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordLookup lookup(store);
    // Every seq from 1 to 9,000 has a record, in one tier or another.
    for (uint64_t seq : c.seqs) EXPECT_EQ(lookup.find(seq) != nullptr, seq >= 1 && seq <= 9000);
    EXPECT_EQ(lookup.archive_inflations(), c.inflations);
  }
}

// A store restored with seqs 11 and 5,001 swapped: the kept source is out of order, with 5,001
// archived in the first block and 11 queued. Blocks of 4,096 and 808 records.
CausalStore swapped_store() {
  SavedStore saved;
  saved.add_run(RecordTier::Durable, 1, 9000);
  std::swap(saved.records[10], saved.records[5000]);
  return saved.restore();
}

TEST(RecordLookup, TellsTheBlockALookupReads) {
  const std::optional<size_t> none;
  const struct {
    const char* what;
    const CausalStore store;
    std::vector<std::pair<uint64_t, std::optional<size_t>>> blocks_of;
  } cases[] = {
      {"appended",
       appended_store(),
       // A ring seq within a block's bounds is searched for in that block.
       {{0, none}, {1, 0}, {97, 0}, {4186, 0}, {4187, 1}, {4188, none}, {GREATEST_SEQ, none}}},
      {"restored out of order",
       swapped_store(),
       {{0, none}, {1, 0}, {11, none}, {5001, 0}, {4096, 0}, {4097, 1}, {4904, 1}, {4905, none}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordLookup lookup(c.store);
    for (const auto& [seq, block] : c.blocks_of) {
      SCOPED_TRACE(testing::Message() << "seq=" << seq);
      EXPECT_EQ(lookup.archive_block_of(seq), block);
    }
  }
}

// Seqs taking turns between two blocks and the queue, some twice, some held by no record: each
// answer is find's, and each block is inflated once where one find after another inflates a
// block for nearly every seq.
TEST(RecordLookup, FindsEachSeqReadingEachBlockOnce) {
  const struct {
    const char* what;
    const CausalStore store;
    std::vector<uint64_t> seqs;
  } cases[] = {
      {"appended", appended_store(), {1, 4187, 2, 9000, 4187, 3, 0, 4186, 9001, 1, 97, 4187}},
      {"restored out of order",
       swapped_store(),
       {5001, 4097, 11, 4098, 5001, 2, 4904, 0, 4905, 4096, 9001, 4097}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Holding one block at a time, as a lookup over blocks too large to keep together does.
    RecordLookup one_by_one(c.store, 0);
    const uint64_t indexing = one_by_one.archive_inflations();
    std::vector<std::string> expected;
    for (uint64_t seq : c.seqs) expected.push_back(answer_of(one_by_one.find(seq)));
    EXPECT_GE(one_by_one.archive_inflations() - indexing, 6u);

    RecordLookup grouped(c.store, 0);
    const uint64_t before = grouped.archive_inflations();
    std::vector<std::string> answers;
    for (const auto& r : grouped.find_each(c.seqs)) answers.push_back(answer_of(r));
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(grouped.archive_inflations() - before, 2u);
  }
}

// An out-of-order source is indexed by the first lookup of a store and the index kept for the
// lookups after it, until the store changes: a lookup after an append that puts the kept records
// out of order answers as the walk does.
TEST(RecordLookup, IndexesAStoreOnceUntilItChanges) {
  CausalStore store = swapped_store();
  const uint64_t indexing = RecordLookup(store).archive_inflations();
  EXPECT_GT(indexing, 0u);
  EXPECT_EQ(RecordLookup(store).archive_inflations(), 0u);
  // A copy describes the same records.
  const CausalStore copy = store;
  EXPECT_EQ(RecordLookup(copy).archive_inflations(), 0u);
  expect_walk_answers(copy, {11, 4097, 5001, 9000});

  SavedStore low_next;
  low_next.add_run(RecordTier::Durable, 100, 5);
  low_next.next_seq = 1;
  CausalStore appended = low_next.restore();
  EXPECT_TRUE(RecordLookup(appended).ascending(LookupSource::Kept));
  appended.append(lookup_draft(RecordTier::Durable, 50));  // seq 1, behind seq 104
  EXPECT_FALSE(RecordLookup(appended).ascending(LookupSource::Kept));
  expect_walk_answers(appended, {1, 100, 104});
}

}  // namespace
}  // namespace velmora::causality
