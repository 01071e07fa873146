#include "causal_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "causal_queries.h"
#include "causality_test_support.h"
#include "encoding/compact_codec.h"
#include "fnv1a.h"
#include "long_tests.h"
#include "mutation_rounds.h"
#include "support/allocation_counter.h"
#include "support/trickling_window.h"

namespace velmora::causality {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint64_t MAX_U64 = std::numeric_limits<uint64_t>::max();

// A store, its parts and its reads move without throwing: a restore hands its store over by a
// move once every step has succeeded, and a move while an exception unwinds must not throw.
template <class T>
constexpr bool MOVES_WITHOUT_THROWING = std::is_nothrow_move_constructible_v<T>&&
    std::is_nothrow_move_assignable_v<T>&& std::is_nothrow_destructible_v<T>;
static_assert(MOVES_WITHOUT_THROWING<CausalStore>);
static_assert(MOVES_WITHOUT_THROWING<CausalRecord>);
static_assert(MOVES_WITHOUT_THROWING<CausalRecordIter>);
static_assert(MOVES_WITHOUT_THROWING<RecordRing>);
static_assert(MOVES_WITHOUT_THROWING<EncodedRecordRing>);
static_assert(MOVES_WITHOUT_THROWING<SubjectIndex>);
static_assert(noexcept(std::declval<RecordRing&>().clear()));
static_assert(noexcept(std::declval<SubjectIndex&>().clear()));

SubjectRef ant_ref(uint64_t id) { return {SubjectKind::Ant, id}; }
SubjectRef tile_ref(uint64_t id) { return {SubjectKind::Tile, id}; }
SubjectRef colony_ref(uint64_t id) { return {SubjectKind::Colony, id}; }

CausalRecordDraft draft_about(SubjectRef subject, RecordTier tier = RecordTier::Durable,
                              std::vector<SubjectRef> related = {}) {
  CausalRecordDraft d;
  d.tick = 7;
  d.subject = subject;
  d.tier = tier;
  d.related = std::move(related);
  d.confidence = 1.0f;
  d.event_name = "x";
  return d;
}

// A stored record as a saved form or an older layout carries it.
CausalRecord record(uint64_t seq, RecordTier tier, SubjectRef subject = {SubjectKind::Ant, 1}) {
  CausalRecord r;
  r.seq = seq;
  r.tick = seq;
  r.subject = subject;
  r.tier = tier;
  r.confidence = 1.0f;
  r.event_name = "x";
  return r;
}

struct Counters {
  uint64_t diagnostic_capacity = DEFAULT_DIAGNOSTIC_CAPACITY;
  uint64_t frame_capacity = DEFAULT_FRAME_CAPACITY;
  uint64_t diagnostic_evicted = 0;
  uint64_t frame_evicted = 0;
  uint64_t next_seq = 1;
};

// The saved form, written by hand so that it can hold what no store would write.
Bytes saved_form(const Counters& c, const std::vector<CausalRecord>& records) {
  sim::CompactWriter w;
  for (uint64_t v : {c.diagnostic_capacity, c.frame_capacity, c.diagnostic_evicted, c.frame_evicted,
                     c.next_seq}) {
    w.write_unsigned(v);
  }
  w.write_length(records.size());
  for (const CausalRecord& r : records) sim::compact_write(w, r);
  return std::move(w).take();
}

CausalStore restored(const Counters& c, const std::vector<CausalRecord>& records) {
  auto store = decode_causal_store(saved_form(c, records));
  EXPECT_TRUE(store);
  return store ? std::move(*store) : CausalStore();
}

std::vector<uint64_t> ascending_seqs(const CausalStore& store) {
  std::vector<uint64_t> out;
  CausalRecordIter it = store.iter();
  while (const CausalRecord* r = it.next()) out.push_back(r->seq);
  return out;
}

std::vector<uint64_t> descending_seqs(const CausalStore& store) {
  std::vector<uint64_t> out;
  CausalRecordIter it = store.iter();
  while (const CausalRecord* r = it.next_back()) out.push_back(r->seq);
  return out;
}

std::vector<uint64_t> cumulative_counts(const CausalStore& store) {
  std::vector<uint64_t> out;
  for (const ArchiveBlock& b : store.blocks()) out.push_back(b.cumulative_count);
  return out;
}

TEST(CausalStore, FreshStoreSavesAsItsCountersAndNoRecords) {
  CausalStore store;
  EXPECT_EQ(encode_causal_store(store),
            (Bytes{0x80, 0x10, 0xC0, 0xD1, 0x02, 0x00, 0x00, 0x01, 0x00}));
  EXPECT_EQ(store.append(draft_about(ant_ref(1))), 1u);
  EXPECT_EQ(store.append(draft_about(ant_ref(1), RecordTier::Diagnostic)), 2u);
  EXPECT_EQ(store.append(draft_about(ant_ref(1), RecordTier::Frame)), 3u);
  EXPECT_EQ(store.next_seq(), 4u);
}

TEST(CausalStoreAppend, KeepsTheSixteenHeaviestFactorsWithTiesByLabel) {
  CausalRecordDraft d = draft_about(ant_ref(1));
  // Given lightest first, with a positive NaN (heaviest in the total order) and two equal
  // weights straddling the cut: the label that sorts first, a prefix of the other, survives.
  d.factors.push_back({"ab", 0.0f, std::nullopt, 1.0f});
  d.factors.push_back({"a", 0.0f, std::nullopt, 1.0f});
  for (int w = 2; w <= 15; ++w) {
    d.factors.push_back({"w" + std::to_string(w), 0.0f, std::nullopt, static_cast<float>(w)});
  }
  d.factors.push_back({"nan", 0.0f, std::nullopt, std::numeric_limits<float>::quiet_NaN()});
  ASSERT_EQ(d.factors.size(), 17u);

  CausalStore store;
  store.append(d);
  std::vector<std::string> labels;
  for (const CausalFactor& f : store.durable().back().factors) labels.push_back(f.label);
  std::vector<std::string> expected = {"nan"};
  for (int w = 15; w >= 2; --w) expected.push_back("w" + std::to_string(w));
  expected.push_back("a");
  EXPECT_EQ(labels, expected);
}

TEST(CausalStoreAppend, EqualFactorsKeepTheOrderTheyCameIn) {
  // Factors that tie on weight and label differ only in value: the kept ones are the first given,
  // in the order given, whether the list is short or long.
  const struct {
    const char* what;
    int given;
  } cases[] = {{"a short list", 5}, {"a list of sixteen", 16}, {"a long list", 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CausalRecordDraft d = draft_about(ant_ref(1));
    d.factors.push_back({"light", 0.0f, std::nullopt, 0.5f});
    for (int i = 0; i < c.given; ++i) {
      d.factors.push_back({"tie", static_cast<float>(i), std::nullopt, 2.0f});
    }
    d.factors.push_back({"heavy", 0.0f, std::nullopt, 3.0f});
    CausalStore store;
    store.append(d);
    const std::vector<CausalFactor>& kept = store.durable().back().factors;
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front().label, "heavy");
    const size_t ties = std::min<size_t>(static_cast<size_t>(c.given), MAX_RECORD_FACTORS - 1);
    ASSERT_GE(kept.size(), ties + 1);
    for (size_t i = 0; i < ties; ++i) {
      EXPECT_EQ(kept[i + 1].label, "tie");
      EXPECT_EQ(kept[i + 1].value, static_cast<float>(i));
    }
    EXPECT_EQ(kept.back().label, c.given + 2 <= 16 ? "light" : "tie");
  }
}

TEST(CausalStoreAppend, NormalisesRelatedSubjects) {
  const struct {
    const char* what;
    SubjectRef subject;
    std::vector<SubjectRef> related;
    std::vector<SubjectRef> stored;
  } cases[] = {
      {"own subject and repeats leave",
       ant_ref(7),
       {tile_ref(5), ant_ref(7), tile_ref(5), ant_ref(7), tile_ref(5)},
       {tile_ref(5)}},
      {"sorted by kind then id",
       colony_ref(1),
       {tile_ref(5), ant_ref(7)},
       {ant_ref(7), tile_ref(5)}},
      {"only the own subject", tile_ref(3), {tile_ref(3)}, {}},
      {"ids sort within a kind",
       colony_ref(1),
       {tile_ref(9), tile_ref(2), ant_ref(MAX_U64), tile_ref(2)},
       {ant_ref(MAX_U64), tile_ref(2), tile_ref(9)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CausalStore store;
    store.append(draft_about(c.subject, RecordTier::Durable, c.related));
    EXPECT_EQ(store.durable().back().related, c.stored);
  }

  CausalStore store;
  store.append(draft_about(colony_ref(1), RecordTier::Durable, {tile_ref(5), ant_ref(7)}));
  EXPECT_EQ(store.durable().back().subjects(),
            (std::vector<SubjectRef>{colony_ref(1), ant_ref(7), tile_ref(5)}));
}

TEST(CausalStoreAppend, OrdersOriginsByTextAndDropsRepeats) {
  CausalRecordDraft d = draft_about(ant_ref(1));
  d.origins = {CauseOrigin::subsystem("simulation"), CauseOrigin::command(9),
               CauseOrigin::subsystem("simulation"), CauseOrigin::command(10),
               CauseOrigin::ui_control("simulation")};
  CausalStore store;
  store.append(d);
  // By the bytes of the origin text: Command(10) before Command(9), UiControl after Subsystem.
  EXPECT_EQ(store.durable().back().origins,
            (std::vector<CauseOrigin>{CauseOrigin::command(10), CauseOrigin::command(9),
                                      CauseOrigin::subsystem("simulation"),
                                      CauseOrigin::ui_control("simulation")}));
}

TEST(CausalStoreAppend, ClampsConfidenceAndKeepsNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float given;
    float stored;
  } cases[] = {{-0.5f, 0.0f},  {1.5f, 1.0f},      {nan, nan},      {-0.0f, -0.0f},
               {0.25f, 0.25f}, {-INFINITY, 0.0f}, {INFINITY, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "given=" << c.given);
    CausalRecordDraft d = draft_about(ant_ref(1));
    d.confidence = c.given;
    CausalStore store;
    store.append(d);
    EXPECT_EQ(std::bit_cast<uint32_t>(store.durable().back().confidence),
              std::bit_cast<uint32_t>(c.stored));
  }
}

TEST(CausalStoreAppend, SequenceNumbersStopAtTheMaximum) {
  CausalStore store = CausalStore::create({}, DEFAULT_DIAGNOSTIC_CAPACITY, MAX_U64);
  EXPECT_EQ(store.append(draft_about(ant_ref(1))), MAX_U64);
  EXPECT_EQ(store.append(draft_about(ant_ref(2))), MAX_U64);
  EXPECT_EQ(store.next_seq(), MAX_U64);
}

TEST(CausalStoreAppend, IndexesTheSubjectAndEveryRelatedSubject) {
  CausalStore store;
  store.append(draft_about(ant_ref(1), RecordTier::Durable, {tile_ref(4), colony_ref(1)}));
  store.append(draft_about(tile_ref(4), RecordTier::Frame));
  store.append(draft_about(ant_ref(2), RecordTier::Diagnostic, {colony_ref(1)}));
  const struct {
    SubjectRef subject;
    std::optional<uint64_t> seq;
  } cases[] = {{ant_ref(1), 1},
               {tile_ref(4), 2},
               {colony_ref(1), 3},
               {ant_ref(2), 3},
               {ant_ref(3), std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "id=" << c.subject.id);
    EXPECT_EQ(store.indexed_seq(c.subject), c.seq);
  }
}

TEST(CausalStoreAppend, RingEvictionRepointsOrRemovesIndexEntries) {
  Counters small;
  small.frame_capacity = 2;
  CausalStore store = restored(small, {});
  store.append(draft_about(colony_ref(1), RecordTier::Durable, {tile_ref(9)}));          // 1
  store.append(draft_about(ant_ref(1), RecordTier::Frame, {tile_ref(8), tile_ref(9)}));  // 2
  store.append(draft_about(tile_ref(8)));                                                // 3
  store.append(draft_about(ant_ref(5), RecordTier::Frame));                              // 4
  store.append(draft_about(ant_ref(6), RecordTier::Frame));  // 5: drops 2
  ASSERT_EQ(store.frame_evicted(), 1u);
  ASSERT_EQ(store.frame().seq(0), 4u);
  const struct {
    const char* what;
    SubjectRef subject;
    std::optional<uint64_t> seq;
  } cases[] = {
      {"named by the dropped record only", ant_ref(1), std::nullopt},
      {"named by an older record too", tile_ref(9), 1},
      {"already pointing at a newer record", tile_ref(8), 3},
      {"the new record", ant_ref(6), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(store.indexed_seq(c.subject), c.seq);
  }
}

TEST(CausalStoreAppend, FullFrameRingDropsItsOldestRecord) {
  CausalStore store;
  for (uint64_t i = 0; i <= DEFAULT_FRAME_CAPACITY; ++i)
    store.append(draft_about(ant_ref(1), RecordTier::Frame));
  EXPECT_EQ(store.frame().size(), DEFAULT_FRAME_CAPACITY);
  EXPECT_EQ(store.frame().seq(0), 2u);
  EXPECT_EQ(store.frame_evicted(), 1u);
  EXPECT_EQ(store.indexed_seq(ant_ref(1)), DEFAULT_FRAME_CAPACITY + 1);
}

TEST(CausalStoreCompaction, ArchivesAllButTheNewestBlockPastTheLimit) {
  CausalStore store;
  for (int i = 0; i < 8192; ++i) store.append(draft_about(ant_ref(1)));
  EXPECT_TRUE(store.blocks().empty());
  EXPECT_EQ(store.durable().size(), 8192u);

  store.append(draft_about(ant_ref(1)));
  EXPECT_EQ(cumulative_counts(store), (std::vector<uint64_t>{4096, 4097}));
  EXPECT_EQ(store.archived_count(), 4097u);
  EXPECT_EQ(store.durable().size(), 4096u);
  EXPECT_EQ(store.durable().front().seq, 4098u);

  size_t most_durable = 0;
  for (int i = 0; i < 4097; ++i) {
    store.append(draft_about(ant_ref(1)));
    most_durable = std::max(most_durable, store.durable().size());
  }
  EXPECT_LE(most_durable, MAX_DURABLE_RECORDS);
  EXPECT_EQ(cumulative_counts(store), (std::vector<uint64_t>{4096, 4097, 8193, 8194}));
  EXPECT_EQ(store.durable().size(), 4096u);

  std::vector<uint64_t> all(12290);
  for (size_t i = 0; i < all.size(); ++i) all[i] = i + 1;
  EXPECT_EQ(ascending_seqs(store), all);
  std::reverse(all.begin(), all.end());
  EXPECT_EQ(descending_seqs(store), all);
}

// A draft of its own per record, or one draft refilled for every record and copied into the store
// or traded for a slot's buffers, whose texts and lists shrink and grow from one record to the
// next: every slot reused must hold only its new record.
TEST(CausalStoreAppend, ARefilledDraftStoresWhatNewDraftsStore) {
  CausalStore fresh;
  CausalStore refilled;
  CausalStore exchanged;
  CausalRecordDraft draft;
  // Refilled after each append like `draft`, over whatever the store gave back in exchange.
  CausalRecordDraft traded;
  const auto refill = [](CausalRecordDraft& d, uint64_t i) {
    d.tick = i;
    d.subject = ant_ref(i % 13);
    d.factors.assign(i % 5,
                     CausalFactor{std::string(i % 29, 'l'), float(i % 7), 0.5f, float(i % 3)});
    d.causes.assign(i % 2, i);
    d.related.assign(i % 4, tile_ref(i % 11));
    d.origins.assign(1 + i % 2, CauseOrigin::subsystem(std::string(1 + i % 19, 'o')));
    d.event_name.assign(i % 41, 'e');
    d.facts.assign(i % 3 == 0, CausalFact{"k", std::string(i % 23, 'v')});
    d.wall_clock_ms = i % 2 ? std::optional<uint64_t>(i) : std::nullopt;
    d.tier = i % 17 == 0 ? RecordTier::Diagnostic : RecordTier::Durable;
  };
  for (uint64_t i = 0; i < 12'000; ++i) {
    refill(draft, i);
    refill(traded, i);
    CausalRecordDraft own = draft;
    fresh.append(std::move(own));
    refilled.append_copy(draft);
    exchanged.append_exchange(traded);
  }
  ASSERT_FALSE(refilled.blocks().empty());
  EXPECT_EQ(encode_causal_store(refilled), encode_causal_store(fresh));
  EXPECT_EQ(encode_causal_store(exchanged), encode_causal_store(fresh));
  for (const CausalStore* store : {&refilled, &exchanged}) {
    ASSERT_EQ(store->blocks().size(), fresh.blocks().size());
    for (size_t i = 0; i < fresh.blocks().size(); ++i) {
      EXPECT_EQ(store->blocks()[i].compressed, fresh.blocks()[i].compressed) << "block " << i;
    }
  }
}

// Record `i` of a varied history: texts and lists of changing lengths, every tier.
CausalRecordDraft varied_draft(uint64_t i) {
  CausalRecordDraft d;
  d.tick = i / 3;
  d.subject = i % 5 == 0 ? tile_ref(i % 97) : ant_ref(i % 13);
  d.factors.assign(i % 5, CausalFactor{std::string(i % 29, 'l'), float(i % 7), 0.5f, float(i % 3)});
  d.causes.assign(i % 2, i / 2);
  d.related.assign(i % 4, tile_ref(i % 11));
  d.origins.assign(1 + i % 2, CauseOrigin::subsystem(std::string(1 + i % 19, 'o')));
  d.event_name.assign(i % 41, 'e');
  d.facts.assign(i % 3 == 0, CausalFact{"k", std::string(i % 23, 'v')});
  d.wall_clock_ms = i % 2 ? std::optional<uint64_t>(i) : std::nullopt;
  d.tier = i % 17 == 0   ? RecordTier::Diagnostic
           : i % 23 == 0 ? RecordTier::Frame
                         : RecordTier::Durable;
  return d;
}

// Every archive block's bytes and bookkeeping.
uint64_t archive_digest(const CausalStore& store) {
  Fnv1a h;
  for (const ArchiveBlock& b : store.blocks()) {
    h.bytes(b.compressed);
    for (const uint32_t end : b.end_offsets) h.word(end);
    h.word(b.raw_len);
    h.word(b.cumulative_count);
    h.word(b.first_seq);
    h.word(b.last_seq);
    h.word(b.seqs_ascend ? 1 : 0);
  }
  return h.value();
}

// The archive blocks of one history, appended straight through, or broken off half-way by a
// save and restore or by a copy that takes over: their bytes are fixed values, and whichever way
// the store came to hold its records, it saves the same bytes.
TEST(CausalStoreCompaction, ArchiveBlocksHoldFixedBytesHoweverTheStoreWasReached) {
  constexpr uint64_t RECORDS = 24'000;
  constexpr uint64_t BREAK_AT = 10'000;
  enum class Break { None, SaveAndRestore, Copy };
  const struct {
    const char* what;
    Break how;
    uint64_t digest;
  } cases[] = {{"appended straight through", Break::None, 15442808410762198536ull},
               {"restored half-way", Break::SaveAndRestore, 363776029866433736ull},
               {"copied half-way", Break::Copy, 15442808410762198536ull}};
  std::optional<std::vector<uint8_t>> straight_saved;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CausalStore store;
    for (uint64_t i = 0; i < RECORDS; ++i) {
      if (i == BREAK_AT && c.how == Break::SaveAndRestore) {
        auto restored_store = decode_causal_store(encode_causal_store(store));
        ASSERT_TRUE(restored_store);
        store = std::move(*restored_store);
      } else if (i == BREAK_AT && c.how == Break::Copy) {
        const CausalStore copy = store;
        store = CausalStore();
        store = copy;
      }
      CausalRecordDraft draft = varied_draft(i);
      store.append_copy(draft);
    }
    ASSERT_GE(store.blocks().size(), 4u);
    EXPECT_EQ(archive_digest(store), c.digest);
    const std::vector<uint8_t> saved = encode_causal_store(store);
    if (!straight_saved) straight_saved = saved;
    EXPECT_EQ(saved, *straight_saved);
  }
}

// Memory running out at each request of an append that archives two blocks, in turn: the
// failure unwinds without asking for memory again and leaves the store whole, without the record
// or with it stored and indexed; the store then takes the record and the next as one that never
// failed does, and saves the same bytes.
TEST(CausalStoreCompaction, MemoryRunningOutWhileArchivingLeavesTheStoreWhole) {
  const auto durable_draft = [](uint64_t i) {
    CausalRecordDraft d = varied_draft(i);
    d.tier = RecordTier::Durable;
    return d;
  };
  CausalStore before;
  for (uint64_t i = 0; i < MAX_DURABLE_RECORDS; ++i) before.append(durable_draft(i));
  ASSERT_TRUE(before.blocks().empty());
  CausalStore with_record = before;
  with_record.append(durable_draft(MAX_DURABLE_RECORDS));
  ASSERT_EQ(with_record.blocks().size(), 2u);
  CausalStore expected = with_record;
  expected.append(durable_draft(MAX_DURABLE_RECORDS + 1));

  size_t failures = 0;
  for (size_t nth = 1;; ++nth) {
    SCOPED_TRACE(testing::Message() << "request " << nth);
    CausalStore store = before;
    const auto [failed, requests] = velmora::test::run_with_fault(
        nth, [&] { store.append(durable_draft(MAX_DURABLE_RECORDS)); });
    if (failed) {
      ++failures;
      EXPECT_EQ(requests, nth) << "asked for memory while unwinding";
      const bool stored = store.next_seq() == with_record.next_seq();
      const CausalStore& as = stored ? with_record : before;
      ASSERT_EQ(store.next_seq(), as.next_seq());
      ASSERT_EQ(ascending_seqs(store), ascending_seqs(as));
      ASSERT_EQ(descending_seqs(store), descending_seqs(as));
      EXPECT_TRUE(store.subject_index() == as.subject_index());
      EXPECT_EQ(encode_causal_store(store), encode_causal_store(as));
      if (!stored) store.append(durable_draft(MAX_DURABLE_RECORDS));
    }
    // A compaction cut short archives the rest at the next one, in blocks cut from there: the
    // records and the saved bytes are the same.
    store.append(durable_draft(MAX_DURABLE_RECORDS + 1));
    EXPECT_EQ(ascending_seqs(store), ascending_seqs(expected));
    EXPECT_TRUE(store.subject_index() == expected.subject_index());
    EXPECT_EQ(encode_causal_store(store), encode_causal_store(expected));
    if (!failed) break;
  }
  // Two blocks, each with its copy, its summary and its place in the list, at least.
  EXPECT_GE(failures, 6u);
}

// Once compaction has freed slots, a record like the ones before it is written into the buffers
// of an archived one: the append takes no memory.
TEST(CausalStoreAppend, ARefilledDraftInAReusedSlotTakesNoMemory) {
  CausalStore store;
  CausalRecordDraft draft = draft_about(ant_ref(1), RecordTier::Durable, {tile_ref(2)});
  draft.factors = {{"a label longer than a short string", 1.0f, std::nullopt, 1.0f}};
  draft.origins = {CauseOrigin::subsystem("simulation")};
  draft.event_name = "simulation.ant.activity_changed";
  for (size_t i = 0; i <= MAX_DURABLE_RECORDS; ++i) store.append_copy(draft);
  ASSERT_EQ(store.durable().size(), KEPT_DURABLE_RECORDS);

  velmora::test::AllocationCounter allocated;
  store.append_copy(draft);
  EXPECT_EQ(allocated.bytes(), 0u);
}

TEST(CausalStoreCreate, RaisesNextSeqAboveItsRecordsAndCapacityToOne) {
  const struct {
    const char* what;
    std::vector<uint64_t> seqs;
    uint64_t capacity;
    uint64_t next_seq;
    uint64_t expected_next;
    uint64_t expected_capacity;
  } cases[] = {
      {"greatest seq above next_seq", {3, 10, 7}, 2048, 5, 11, 2048},
      {"no records and next_seq 0", {}, 0, 0, 1, 1},
      {"next_seq above the records", {10}, 4096, 50, 50, 4096},
      {"greatest seq at the maximum", {MAX_U64}, 1, 0, MAX_U64, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CausalRecord> records;
    for (uint64_t seq : c.seqs) records.push_back(record(seq, RecordTier::Durable));
    const CausalStore store = CausalStore::create(std::move(records), c.capacity, c.next_seq);
    EXPECT_EQ(store.next_seq(), c.expected_next);
    EXPECT_EQ(store.diagnostic_capacity(), c.expected_capacity);
    EXPECT_EQ(store.frame_capacity(), DEFAULT_FRAME_CAPACITY);
    EXPECT_EQ(store.record_count(), c.seqs.size());
  }
}

std::vector<CausalRecord> durable_records(uint64_t count) {
  std::vector<CausalRecord> out;
  out.reserve(count);
  for (uint64_t seq = 1; seq <= count; ++seq) out.push_back(record(seq, RecordTier::Durable));
  return out;
}

TEST(CausalStoreCreate, CompactsALongListInOneGo) {
  const CausalStore store = CausalStore::create(durable_records(20000), 2048, 0);
  EXPECT_EQ(cumulative_counts(store), (std::vector<uint64_t>{4096, 8192, 12288, 15904}));
  EXPECT_EQ(store.durable().size(), 4096u);
  EXPECT_EQ(store.durable().front().seq, 15905u);
  EXPECT_EQ(store.next_seq(), 20001u);
}

// A restore archives durable records while it reads them; the blocks must still be those of one
// compaction over the whole list.
TEST(CausalStoreRestore, ArchivesAsOneCompactionWould) {
  for (uint64_t count : {8192u, 8193u, 12288u, 12289u, 20000u}) {
    SCOPED_TRACE(testing::Message() << "records=" << count);
    const CausalStore built = CausalStore::create(durable_records(count), 2048, 0);
    const CausalStore read = restored({}, durable_records(count));
    EXPECT_EQ(cumulative_counts(read), cumulative_counts(built));
    EXPECT_EQ(read.durable().size(), built.durable().size());
    EXPECT_EQ(ascending_seqs(read), ascending_seqs(built));
  }
}

// Durable, diagnostic and frame records interleaved, some seqs shared across tiers, with enough
// durable records that part of them is archived.
std::vector<CausalRecord> interleaved_records() {
  std::vector<CausalRecord> out;
  uint64_t seq = 1;
  for (int i = 0; i < 9000; ++i) {
    out.push_back(record(seq, RecordTier::Durable, ant_ref(static_cast<uint64_t>(i % 13))));
    if (i % 500 == 3)
      out.push_back(record(seq + 1, RecordTier::Diagnostic, tile_ref(static_cast<uint64_t>(i))));
    if (i % 700 == 5)
      out.push_back(record(seq + 1, RecordTier::Frame, tile_ref(static_cast<uint64_t>(i))));
    // The same seq in all three tiers.
    if (i == 4200 || i == 8999) {
      out.push_back(record(seq, RecordTier::Diagnostic, colony_ref(1)));
      out.push_back(record(seq, RecordTier::Frame, colony_ref(2)));
    }
    seq += 2;
  }
  return out;
}

TEST(CausalStoreRestore, ReadsBothWaysInSeqOrderAcrossTiers) {
  const CausalStore store = restored({}, interleaved_records());
  ASSERT_FALSE(store.blocks().empty());
  ASSERT_FALSE(store.diagnostic().empty());
  ASSERT_FALSE(store.frame().empty());

  std::vector<std::pair<uint64_t, RecordTier>> up;
  CausalRecordIter a = store.iter();
  while (const CausalRecord* r = a.next()) up.emplace_back(r->seq, r->tier);
  std::vector<std::pair<uint64_t, RecordTier>> down;
  CausalRecordIter b = store.iter();
  while (const CausalRecord* r = b.next_back()) down.emplace_back(r->seq, r->tier);

  ASSERT_EQ(up.size(), store.record_count());
  // Ascending by seq; equal seqs durable first, then diagnostic, then frame.
  EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
  std::reverse(down.begin(), down.end());
  EXPECT_EQ(down, up);
}

// A read from the back for a why query yields what a plain one does, less the ring and archived
// records that cannot answer the query; records of the durable queue come whatever they are.
TEST(CausalStoreRestore, ReadingBackForAQueryPassesOverRecordsThatCannotAnswer) {
  std::vector<CausalRecord> records = interleaved_records();
  for (size_t i = 0; i < records.size(); i += 7) records[i].related = {ant_ref(3)};
  for (size_t i = 0; i < records.size(); i += 5) records[i].outcome = CausalOutcome::Diagnostic;
  for (size_t i = 0; i < records.size(); i += 3) records[i].source = RecordSource::Backend;
  const CausalStore store = restored({}, records);
  const struct {
    const char* what;
    WhyQuery query;
  } cases[] = {
      {"named by records of every tier", {ant_ref(3), MAX_U64, std::nullopt}},
      {"named by a diagnostic record", {tile_ref(503), MAX_U64, std::nullopt}},
      {"named by frame records", {colony_ref(2), MAX_U64, std::nullopt}},
      {"only early ticks", {ant_ref(3), 9000, std::nullopt}},
      {"one outcome", {ant_ref(3), MAX_U64, CausalOutcome::Diagnostic}},
      {"named by none", {ant_ref(99), MAX_U64, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CausalRecord> expected;
    CausalRecordIter plain = store.iter();
    // Going backwards the kept records of the durable queue come before the archived ones.
    size_t queued = store.durable().size();
    while (const CausalRecord* r = plain.next_back()) {
      const bool in_queue = r->tier == RecordTier::Durable && queued > 0;
      if (r->tier == RecordTier::Durable && queued > 0) --queued;
      if (in_queue || may_answer(*r, c.query)) expected.push_back(r->clone());
    }
    std::vector<CausalRecord> got;
    CausalRecordIter for_query = store.iter();
    while (const CausalRecord* r = for_query.next_back_for(c.query)) got.push_back(r->clone());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(for_query.next(), nullptr);
  }
}

TEST(CausalStoreRestore, BothEndsOfOneReadYieldEveryRecordOnce) {
  const CausalStore store = restored({}, interleaved_records());
  std::vector<uint64_t> front;
  std::vector<uint64_t> back;
  CausalRecordIter it = store.iter();
  for (int turn = 0;; ++turn) {
    // Three from the front for every one from the back, so the ends meet inside the archive.
    const bool from_back = turn % 4 == 3;
    const CausalRecord* r = from_back ? it.next_back() : it.next();
    if (r == nullptr) break;
    (from_back ? back : front).push_back(r->seq);
  }
  EXPECT_EQ(it.next(), nullptr);
  EXPECT_EQ(it.next_back(), nullptr);
  front.insert(front.end(), back.rbegin(), back.rend());
  EXPECT_EQ(front, ascending_seqs(store));
}

TEST(CausalStoreRestore, SaveRestoreSaveGivesTheSameBytes) {
  Counters c;
  c.diagnostic_capacity = 40;
  c.frame_capacity = 30;
  c.diagnostic_evicted = 6;
  CausalStore store = restored(c, {});
  for (int i = 0; i < 11000; ++i) {
    const auto tier = static_cast<RecordTier>(i % 5 == 4 ? 1 + i % 2 : 0);
    CausalRecordDraft d = draft_about(ant_ref(static_cast<uint64_t>(i % 31)), tier,
                                      {tile_ref(static_cast<uint64_t>(i % 17))});
    d.factors = {{"energy", static_cast<float>(i), 0.5f, 1.0f}};
    d.origins = {CauseOrigin::command(static_cast<uint64_t>(i))};
    d.facts = {{"n", FactValue{static_cast<int64_t>(-i)}}};
    store.append(d);
  }
  ASSERT_FALSE(store.blocks().empty());
  const Bytes first = encode_causal_store(store);
  auto again = decode_causal_store(first);
  ASSERT_TRUE(again);
  EXPECT_EQ(encode_causal_store(*again), first);
  EXPECT_EQ(again->subject_index(), store.subject_index());
  EXPECT_EQ(again->frame_evicted(), store.frame_evicted());
}

// Long rings of varied records, restored as saved: they save back byte for byte, copied or not,
// and go on taking records, dropping their oldest and keeping the index, as a store that
// appended the same records does.
TEST(CausalStoreRestore, LongRingsSaveAsTheyWereRestored) {
  constexpr uint64_t RECORDS = 120'000;
  Counters c;
  c.diagnostic_capacity = RECORDS / 3;
  c.frame_capacity = RECORDS;
  c.frame_evicted = 12;
  CausalStore appended = restored(c, {});
  for (uint64_t i = 0; i < RECORDS; ++i) {
    CausalRecordDraft d = varied_draft(i);
    if (d.tier == RecordTier::Durable) d.tier = i % 3 ? RecordTier::Frame : RecordTier::Diagnostic;
    if (i % 11 == 0) d.confidence = NAN;
    if (i % 1000 == 0) d.event_name.assign(5000, 'n');
    appended.append(d);
  }
  ASSERT_GT(appended.frame().size(), RECORDS / 2);
  ASSERT_EQ(appended.diagnostic().size(), RECORDS / 3);
  const Bytes saved = encode_causal_store(appended);
  auto decoded = decode_causal_store(saved);
  ASSERT_TRUE(decoded);
  const CausalStore copy = *decoded;
  for (const CausalStore* read : {static_cast<const CausalStore*>(&*decoded), &copy}) {
    EXPECT_EQ(encode_causal_store(*read), saved);
    EXPECT_EQ(read->subject_index(), appended.subject_index());
  }

  CausalStore resumed = std::move(*decoded);
  for (uint64_t i = RECORDS; i < RECORDS + 3000; ++i) {
    CausalRecordDraft d = varied_draft(i);
    d.tier = i % 2 ? RecordTier::Frame : RecordTier::Diagnostic;
    CausalRecordDraft again = d;
    EXPECT_EQ(resumed.append_copy(d), appended.append_copy(again));
  }
  EXPECT_EQ(resumed.frame_evicted(), appended.frame_evicted());
  EXPECT_EQ(resumed.diagnostic_evicted(), appended.diagnostic_evicted());
  EXPECT_EQ(resumed.subject_index(), appended.subject_index());
  EXPECT_EQ(encode_causal_store(resumed), encode_causal_store(appended));
}

TEST(CausalStoreRestore, KeepsSavedCountersAndTrimsOverfullRings) {
  Counters c;
  c.diagnostic_capacity = 2;
  c.frame_capacity = 0;
  c.diagnostic_evicted = 5;
  c.frame_evicted = MAX_U64;
  c.next_seq = 3;  // below the records' seqs, and kept
  const CausalStore store =
      restored(c, {record(4, RecordTier::Diagnostic), record(6, RecordTier::Diagnostic),
                   record(8, RecordTier::Frame), record(9, RecordTier::Durable),
                   record(10, RecordTier::Diagnostic), record(11, RecordTier::Frame)});
  EXPECT_EQ(store.diagnostic_capacity(), 2u);
  EXPECT_EQ(store.frame_capacity(), 1u);
  EXPECT_EQ(store.diagnostic_evicted(), 6u);
  EXPECT_EQ(store.frame_evicted(), MAX_U64);
  EXPECT_EQ(store.next_seq(), 3u);
  EXPECT_EQ(ascending_seqs(store), (std::vector<uint64_t>{6, 9, 10, 11}));

  CausalStore grown = store;
  EXPECT_EQ(grown.append(draft_about(ant_ref(1))), 3u);
}

TEST(CausalStoreRestore, IndexNamesTheNewestRecordOfEachSubject) {
  std::vector<CausalRecord> records = {
      record(1, RecordTier::Durable, ant_ref(1)), record(2, RecordTier::Frame, ant_ref(2)),
      record(3, RecordTier::Diagnostic, tile_ref(4)), record(4, RecordTier::Durable, ant_ref(2))};
  records[0].related = {tile_ref(4), colony_ref(1)};
  records[1].related = {ant_ref(1)};
  const CausalStore store = restored({}, records);
  const std::vector<std::pair<SubjectRef, uint64_t>> expected = {
      {ant_ref(1), 2}, {ant_ref(2), 4}, {tile_ref(4), 3}, {colony_ref(1), 1}};
  EXPECT_EQ(store.subject_index().entries(), expected);
}

// Saved records come from outside: out of order, repeated seqs and all, they are kept as they
// lie, and reading them neither fails nor skips nor repeats one.
TEST(CausalStoreRestore, RecordsOutOfOrderAreKeptAndReadOnce) {
  std::vector<CausalRecord> records;
  for (uint64_t seq : {9u, 3u, 3u, 12u, 1u}) records.push_back(record(seq, RecordTier::Durable));
  for (uint64_t seq : {5u, 2u}) records.push_back(record(seq, RecordTier::Diagnostic));
  for (uint64_t seq : {20u, 4u}) records.push_back(record(seq, RecordTier::Frame));
  const CausalStore store = restored({}, records);
  std::vector<uint64_t> up = ascending_seqs(store);
  std::vector<uint64_t> down = descending_seqs(store);
  std::sort(up.begin(), up.end());
  std::sort(down.begin(), down.end());
  EXPECT_EQ(up, (std::vector<uint64_t>{1, 2, 3, 3, 4, 5, 9, 12, 20}));
  EXPECT_EQ(down, up);
}

// Records as a save from outside may hold them: seqs out of order and repeated, every tier,
// subjects shared between records and related lists.
std::vector<CausalRecord> scrambled_records(uint64_t count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<CausalRecord> out;
  out.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t pick = rng() % 20;
    const RecordTier tier = pick == 0   ? RecordTier::Frame
                            : pick <= 2 ? RecordTier::Diagnostic
                                        : RecordTier::Durable;
    CausalRecord r = record(1 + rng() % (count / 2 + 1), tier, ant_ref(rng() % 40));
    for (uint64_t k = rng() % 3; k > 0; --k) r.related.push_back(tile_ref(rng() % 25));
    out.push_back(std::move(r));
  }
  return out;
}

// Records with every kind of value a record holds, in every tier, citing earlier records as
// causes, many of them durable so that most are archived.
std::vector<CausalRecord> records_of_every_value(uint64_t count) {
  std::vector<CausalRecord> out;
  out.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const RecordTier tier = i % 9 == 4   ? RecordTier::Frame
                            : i % 9 == 7 ? RecordTier::Diagnostic
                                         : RecordTier::Durable;
    CausalRecord r = record(i + 1, tier, ant_ref(i % 23));
    r.related = {tile_ref(i % 5), colony_ref(1 + i % 2)};
    r.factors = {{"\u00e9nergie", 0.5f, std::nullopt, 1.0f},
                 {"age", -1.5f, static_cast<float>(i), 2.0f}};
    r.causes = {i, i / 2, 1u << 20};
    r.origins = {CauseOrigin::command(i), CauseOrigin::ui_control("pause"),
                 CauseOrigin::surface("map"), CauseOrigin::subsystem("simulation")};
    r.facts = {{"flag", FactValue{i % 2 == 0}},
               {"signed", FactValue{-static_cast<int64_t>(i) * 1000}},
               {"unsigned", FactValue{uint64_t{1} << (i % 64)}},
               {"float", FactValue{0.125 * static_cast<double>(i)}},
               {"text", FactValue{std::string("fourmi \u00e9")}}};
    r.event_name.assign(i % 300, 'e');
    if (i % 3 == 0) r.wall_clock_ms = 1'700'000'000'000 + i;
    out.push_back(std::move(r));
  }
  return out;
}

// A record's varint starting at `at`, rewritten one byte longer than it needs to be: the reader
// accepts the form, and the value is the same.
Bytes lengthened_varint_at(const Bytes& encoding, size_t at) {
  size_t end = at;
  while (encoding[end] & 0x80) ++end;
  Bytes out(encoding.begin(), encoding.begin() + static_cast<std::ptrdiff_t>(end));
  out.push_back(static_cast<uint8_t>(encoding[end] | 0x80));
  out.push_back(0x00);
  out.insert(out.end(), encoding.begin() + static_cast<std::ptrdiff_t>(end) + 1, encoding.end());
  return out;
}

// The saved form of `records`, each record's encoding as `rewrite` (taking its place in the list)
// makes it.
template <class Rewrite>
Bytes saved_form_rewritten(const Counters& c, const std::vector<CausalRecord>& records,
                           Rewrite rewrite) {
  const Bytes head = saved_form(c, {});
  sim::CompactWriter w;
  w.write_raw(std::span<const uint8_t>(head).first(head.size() - 1));
  w.write_length(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    w.write_raw(rewrite(i, sim::to_compact_bytes(records[i])));
  }
  return std::move(w).take();
}

// The saved form of `records`, each third one with its seq, and each fifth one with its event
// name's length, in a longer form than needed.
Bytes saved_form_with_long_varints(const Counters& c, const std::vector<CausalRecord>& records) {
  return saved_form_rewritten(c, records, [](size_t i, Bytes encoding) {
    // The name of record() is "x": its length sits four bytes from the end, before the name,
    // the empty facts list and the absent wall clock.
    if (i % 5 == 0) encoding = lengthened_varint_at(encoding, encoding.size() - 4);
    if (i % 3 == 0) encoding = lengthened_varint_at(encoding, 0);
    return encoding;
  });
}

// The saved form as it was once written: every record the store yields in ascending seq, decoded
// and encoded again. A save copies archived and ring records as the bytes they are kept as
// instead, and must write the same bytes.
Bytes saved_by_decoding(const CausalStore& store) {
  sim::CompactWriter w;
  write_causal_store_head(w, store);
  CausalRecordIter it = store.iter();
  while (const CausalRecord* r = it.next()) sim::compact_write(w, *r);
  return std::move(w).take();
}

TEST(CausalStoreSave, WritesEveryRecordAsItsDecodedRecordEncodes) {
  CausalStore appended;
  for (uint64_t i = 0; i < 3 * ARCHIVE_BLOCK_RECORDS; ++i) appended.append(varied_draft(i));
  Counters small_rings;
  small_rings.diagnostic_capacity = 50;
  small_rings.frame_capacity = 70;
  std::vector<CausalRecord> plain;
  for (uint64_t i = 0; i < 12'000; ++i) {
    plain.push_back(record(i + 1, i % 9 == 4 ? RecordTier::Frame : RecordTier::Durable));
  }
  // Blocks larger than a save inflates whole, which it reads a piece at a time.
  std::vector<CausalRecord> long_named = durable_records(9000);
  for (size_t i = 0; i < long_named.size(); ++i) {
    long_named[i].event_name.assign(SAVE_STREAMED_BLOCK_BYTES / ARCHIVE_BLOCK_RECORDS + i % 7, 'n');
  }
  CausalStore large_blocks = restored({}, long_named);
  ASSERT_GT(large_blocks.blocks().front().raw_len, SAVE_STREAMED_BLOCK_BYTES);
  const struct {
    const char* what;
    CausalStore store;
  } cases[] = {
      {"appended, archived and in rings", std::move(appended)},
      {"restored in seq order", restored({}, records_of_every_value(20'000))},
      {"restored with equal seqs across tiers", restored({}, interleaved_records())},
      {"restored out of order", restored(small_rings, scrambled_records(20'000, 5))},
      {"restored from longer varints than needed",
       *decode_causal_store(saved_form_with_long_varints({}, plain))},
      {"restored with blocks larger than a save inflates whole", std::move(large_blocks)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.store.archived_count(), 0u);
    EXPECT_EQ(encode_causal_store(c.store), saved_by_decoding(c.store));
  }
}

// Records in seq order, each seq given to three records of mixed tiers.
std::vector<CausalRecord> repeated_seqs_in_order(uint64_t count) {
  std::vector<CausalRecord> out;
  for (uint64_t i = 0; i < count; ++i) {
    const RecordTier tier = i % 9 == 1   ? RecordTier::Diagnostic
                            : i % 9 == 2 ? RecordTier::Frame
                                         : RecordTier::Durable;
    CausalRecord r = record(i / 3 + 1, tier, ant_ref(i % 7));
    r.related = {tile_ref(i % 5)};
    out.push_back(std::move(r));
  }
  return out;
}

// The cause tree below `seq` as its node kinds, seqs and records, depth first.
std::vector<std::tuple<CauseNode::Kind, uint64_t, std::optional<CausalRecord>>> flattened_tree(
    const CausalStore& store, uint64_t seq) {
  std::vector<uint64_t> path;
  std::vector<std::tuple<CauseNode::Kind, uint64_t, std::optional<CausalRecord>>> out;
  const auto walk = [&](const auto& self, const CauseNode& node) -> void {
    out.emplace_back(node.kind, node.seq,
                     node.record ? std::optional(node.record->clone()) : std::nullopt);
    for (const CauseNode& child : node.children) self(self, child);
  };
  walk(walk, cause_tree(store, seq, EXPLAIN_DEPTH, path));
  return out;
}

// What a restored store shows of itself, compared with a store `built` from the same records by
// routing them all and rebuilding: the blocks, the rings, the counters, the index, the saved form
// and the answers to why and explain.
void expect_store_as_built(const CausalStore& read, const CausalStore& built) {
  ASSERT_EQ(read.blocks().size(), built.blocks().size());
  for (size_t b = 0; b < read.blocks().size(); ++b) {
    SCOPED_TRACE(testing::Message() << "block " << b);
    const ArchiveBlock& x = read.blocks()[b];
    const ArchiveBlock& y = built.blocks()[b];
    EXPECT_EQ(x.compressed, y.compressed);
    EXPECT_EQ(x.end_offsets, y.end_offsets);
    EXPECT_EQ(std::tie(x.raw_len, x.cumulative_count, x.first_seq, x.last_seq, x.seqs_ascend),
              std::tie(y.raw_len, y.cumulative_count, y.first_seq, y.last_seq, y.seqs_ascend));
    EXPECT_TRUE(x.summary == y.summary);
  }
  EXPECT_EQ(read.archived_count(), built.archived_count());
  EXPECT_TRUE(std::equal(read.durable().begin(), read.durable().end(), built.durable().begin(),
                         built.durable().end()));
  for (const auto& [x, y] : {std::pair{&read.diagnostic(), &built.diagnostic()},
                             std::pair{&read.frame(), &built.frame()}}) {
    ASSERT_EQ(x->size(), y->size());
    for (size_t i = 0; i < x->size(); ++i) EXPECT_EQ(x->record(i), y->record(i));
  }
  EXPECT_EQ(std::tuple(read.diagnostic_evicted(), read.frame_evicted(), read.next_seq()),
            std::tuple(built.diagnostic_evicted(), built.frame_evicted(), built.next_seq()));
  EXPECT_EQ(read.subject_index().entries(), built.subject_index().entries());
  EXPECT_EQ(encode_causal_store(read), encode_causal_store(built));
  for (const auto& [subject, newest] : built.subject_index().entries()) {
    SCOPED_TRACE(testing::Message() << "subject id " << subject.id);
    const WhyQuery query{subject, MAX_U64, std::nullopt};
    EXPECT_EQ(test::why_answer(read, query), test::why_answer(built, query));
    EXPECT_EQ(flattened_tree(read, newest), flattened_tree(built, newest));
  }
}

// The same restore from the saved form held in memory, from a stream whose bytes the store does
// not see (each archived record is then copied), and through a window that hands the bytes over a
// piece at a time and keeps only those the restore holds, as `check` finds them.
template <class Check>
void for_both_reads(const Bytes& saved, Check check, size_t* most_held = nullptr) {
  auto decoded = decode_causal_store(saved);
  ASSERT_TRUE(decoded);
  sim::CompactReader reader(saved);
  CausalStore streamed;
  read_causal_store(reader, streamed);
  ASSERT_FALSE(reader.failed());
  // Pieces of at least a thirty-second of the input: the test window copies what it keeps.
  velmora::test::TricklingWindow window(saved, std::max<size_t>(8191, saved.size() / 32));
  sim::CompactReader through(window);
  CausalStore windowed;
  read_causal_store(through, {}, windowed);
  ASSERT_FALSE(through.failed());
  if (most_held != nullptr) *most_held = window.most_held();
  {
    SCOPED_TRACE("decoded");
    check(*decoded);
  }
  {
    SCOPED_TRACE("streamed");
    check(streamed);
  }
  {
    SCOPED_TRACE("through a window");
    check(windowed);
  }
}

// Records in seq order, most of them frame records, with durable and diagnostic ones between.
std::vector<CausalRecord> frame_heavy_records(uint64_t count) {
  std::vector<CausalRecord> out;
  out.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const RecordTier tier = i % 10 == 0   ? RecordTier::Durable
                            : i % 10 == 1 ? RecordTier::Diagnostic
                                          : RecordTier::Frame;
    CausalRecord r = record(i + 1, tier, ant_ref(i % 13));
    r.related = {tile_ref(i % 11)};
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<CausalRecord> reversed(std::vector<CausalRecord> records) {
  std::reverse(records.begin(), records.end());
  return records;
}

// A restore reads its records once, and the records it archives go into their blocks as saved
// when that is their encoding: the store is the one that routing every record and rebuilding the
// store in one go gives, which decodes every record, encodes the archived ones again and reads
// the archive back to index it.
TEST(CausalStoreRestore, GivesTheStoreThatRoutingAndRebuildingGives) {
  const auto plain = [](const Counters& c, const std::vector<CausalRecord>& records) {
    return saved_form(c, records);
  };
  const struct {
    const char* what;
    std::vector<CausalRecord> records;
    Bytes (*saved)(const Counters&, const std::vector<CausalRecord>&);
  } cases[] = {
      {"nothing archived", scrambled_records(3000, 3000), plain},
      {"archived at the end of the read", scrambled_records(11000, 11000), plain},
      {"archived while reading and at the end", scrambled_records(30000, 30000), plain},
      {"every kind of value, most archived", records_of_every_value(14000), plain},
      {"in seq order, rings dropping none", records_of_every_value(2500), plain},
      {"in seq order, seqs repeated across tiers", repeated_seqs_in_order(2400), plain},
      {"archived records saved with longer varints", durable_records(13000),
       saved_form_with_long_varints},
      {"scrambled records saved with longer varints", scrambled_records(20000, 7),
       saved_form_with_long_varints},
      {"durable records only, in descending seq", reversed(durable_records(13000)), plain},
      {"frame records between durable ones in descending seq", reversed(frame_heavy_records(30000)),
       plain},
      {"frame records between durable ones in seq order, rings dropping most",
       frame_heavy_records(30000), plain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Counters counters;
    counters.diagnostic_capacity = 300;
    counters.next_seq = c.records.size() + 1;
    const CausalStore built =
        CausalStore::create(c.records, counters.diagnostic_capacity, counters.next_seq);
    for_both_reads(c.saved(counters, c.records),
                   [&](const CausalStore& read) { expect_store_as_built(read, built); });
  }
}

// `short_first` durable records with the one-letter name, then `count` records whose names are
// `name_length` letters long, their seqs ascending or, with `scrambled`, out of order and
// repeated, and then every tenth of them a frame record; and last `frames_last` frame records
// with the one-letter name.
std::vector<CausalRecord> long_named_records(uint64_t short_first, uint64_t count,
                                             size_t name_length, bool scrambled,
                                             uint64_t frames_last = 0) {
  std::mt19937_64 rng(count);
  std::vector<CausalRecord> out;
  out.reserve(short_first + count + frames_last);
  for (uint64_t i = 0; i < short_first + count + frames_last; ++i) {
    if (i >= short_first + count) {
      out.push_back(record(i + 1, RecordTier::Frame, ant_ref(i % 29)));
      continue;
    }
    const bool named = i >= short_first;
    const RecordTier tier =
        scrambled && named && i % 10 == 3 ? RecordTier::Frame : RecordTier::Durable;
    const uint64_t seq = scrambled ? 1 + rng() % (out.capacity() / 2) : i + 1;
    CausalRecord r = record(seq, tier, ant_ref(i % 29));
    if (i % 4 == 0) r.related = {tile_ref(i % 7)};
    if (named) r.event_name.assign(name_length, static_cast<char>('a' + i % 26));
    out.push_back(std::move(r));
  }
  return out;
}

// `records` behind one frame record, each seq one later.
std::vector<CausalRecord> behind_a_frame_record(std::vector<CausalRecord> records) {
  for (CausalRecord& r : records) ++r.seq;
  records.insert(records.begin(), record(1, RecordTier::Frame, ant_ref(1)));
  return records;
}

// The saved form of `records` with every third record's seq a byte longer than it needs to be.
Bytes saved_form_with_long_seqs(const Counters& c, const std::vector<CausalRecord>& records) {
  return saved_form_rewritten(c, records, [](size_t i, const Bytes& encoding) {
    return i % 3 == 0 ? lengthened_varint_at(encoding, 0) : encoding;
  });
}

// Durable records waiting for their block are staged once they hold more of a window than a
// restore keeps, in a save of enough records for compaction to come: the window lets go of them,
// and whatever becomes of the staged blocks (archived whole, cut shorter or read back into the
// durable list), the store is the one that routing and rebuilding gives. A ring record ahead of
// them, whose pass ahead keeps what it passes for the read that follows, changes none of that.
TEST(CausalStoreRestore, StagesLargeWaitingRecordsAndTheWindowLetsGoOfThem) {
  const size_t name = velmora::test::long_test_size<size_t>(1500, 600);
  const struct {
    const char* what;
    std::vector<CausalRecord> records;
    bool long_seqs;  // every third seq saved a byte longer than it needs
  } cases[] = {
      {"none archived: all read back from their blocks",
       long_named_records(0, 6000, name, false, 3000), false},
      {"a staged block archived whole, the next cut shorter",
       long_named_records(0, 9000, name, false), false},
      {"staged from a queue of short records, after a block archived unstaged",
       long_named_records(7000, 4000, name, false), false},
      {"seqs saved in a longer form among the staged", long_named_records(0, 13000, name, false),
       true},
      {"seqs out of order and repeated, with frame records",
       long_named_records(0, 14000, name, true), false},
      {"a frame record ahead of them all",
       behind_a_frame_record(long_named_records(0, 9000, name, false)), false},
      {"a frame record ahead of them all, none archived",
       behind_a_frame_record(long_named_records(0, 6000, name, false, 3000)), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Counters counters;
    counters.next_seq = c.records.size() + 1;
    const CausalStore built =
        CausalStore::create(c.records, counters.diagnostic_capacity, counters.next_seq);
    const Bytes saved = c.long_seqs ? saved_form_with_long_seqs(counters, c.records)
                                    : saved_form(counters, c.records);
    size_t most_held = 0;
    for_both_reads(
        saved, [&](const CausalStore& read) { expect_store_as_built(read, built); }, &most_held);
    // What staging keeps, two pieces of the test window and two records, with ring records
    // or without: a ring record's pass ahead passes no more durable records than may wait before
    // they are staged. The waiting records alone would take up to a block more than
    // KEPT_DURABLE_RECORDS of them.
    const size_t step = std::max<size_t>(8191, saved.size() / 32);
    const size_t bound =
        RESTORE_STAGING_BYTES + RESTORE_STAGED_STRETCH_BYTES + 2 * step + 2 * (name + 64);
    ASSERT_GT((KEPT_DURABLE_RECORDS + ARCHIVE_BLOCK_RECORDS) * name, bound);
    EXPECT_LE(most_held, bound);
  }
}

// Memory running out at each request of a restore that archives blocks, in turn, from the saved
// form at hand and from a stream: the failure unwinds without asking for memory again, the store
// read into is left as it was, and a restore after it gives the store a whole one gives.
TEST(CausalStoreRestore, MemoryRunningOutLeavesTheStoreReadIntoAsItWas) {
  std::vector<CausalRecord> records;
  for (uint64_t i = 0; i < MAX_DURABLE_RECORDS + 1000; ++i) {
    const RecordTier tier = i % 97 == 0 ? RecordTier::Frame : RecordTier::Durable;
    records.push_back(record(i + 1, tier, ant_ref(i % 29)));
    if (i % 64 == 0) records.back().related = {tile_ref(i % 7)};
  }
  Counters counters;
  counters.next_seq = records.size() + 1;
  const Bytes saved = saved_form(counters, records);
  const CausalStore built =
      CausalStore::create(records, counters.diagnostic_capacity, counters.next_seq);
  ASSERT_EQ(built.blocks().size(), 2u);
  CausalStore held;
  held.append(draft_about(ant_ref(3)));
  const Bytes held_saved = encode_causal_store(held);
  const Bytes built_saved = encode_causal_store(built);

  for (const bool at_hand : {true, false}) {
    SCOPED_TRACE(at_hand ? "at hand" : "streamed");
    size_t failures = 0;
    for (size_t nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message() << "request " << nth);
      CausalStore store = held;
      sim::CompactReader reader(saved);
      const auto [failed, requests] = velmora::test::run_with_fault(nth, [&] {
        read_causal_store(
            reader, at_hand ? std::span<const uint8_t>(saved) : std::span<const uint8_t>(), store);
      });
      if (!failed) {
        ASSERT_FALSE(reader.failed());
      } else {
        ++failures;
        EXPECT_EQ(requests, nth) << "asked for memory while unwinding";
        ASSERT_EQ(encode_causal_store(store), held_saved);
        sim::CompactReader again(saved);
        read_causal_store(again, saved, store);
        ASSERT_FALSE(again.failed());
      }
      ASSERT_EQ(store.blocks().size(), built.blocks().size());
      for (size_t b = 0; b < store.blocks().size(); ++b) {
        EXPECT_EQ(store.blocks()[b].compressed, built.blocks()[b].compressed);
        EXPECT_TRUE(store.blocks()[b].summary == built.blocks()[b].summary);
      }
      EXPECT_TRUE(store.subject_index() == built.subject_index());
      EXPECT_EQ(encode_causal_store(store), built_saved);
      if (!failed) break;
    }
    EXPECT_GE(failures, 6u);
  }
}

// Input that ends among staged records fails the read, however far staging had gone: before the
// first staged block is whole, after one is archived, or with a staged block about to be read
// back.
TEST(CausalStoreRestore, InputEndingAmongStagedRecordsFailsTheRead) {
  const size_t name = velmora::test::long_test_size<size_t>(1500, 600);
  const std::vector<CausalRecord> records = long_named_records(0, 9000, name, false);
  Counters counters;
  counters.next_seq = records.size() + 1;
  const Bytes saved = saved_form_with_long_seqs(counters, records);
  for (const size_t eighths : {2u, 4u, 6u, 7u}) {
    SCOPED_TRACE(testing::Message() << eighths << " eighths of the input");
    const std::span<const uint8_t> cut = std::span(saved).first(saved.size() * eighths / 8);
    velmora::test::TricklingWindow window(cut, std::max<size_t>(8191, cut.size() / 32));
    sim::CompactReader through(window);
    CausalStore store;
    read_causal_store(through, {}, store);
    EXPECT_TRUE(through.failed());
  }
}

// A ring keeps the last of its saved records in input order, as many as its capacity, and
// counts the others as evicted. However many it drops, in seq order or not, the restored store
// is the one that routing and rebuilding gives, and each ring holds room for the records it
// keeps: their encodings, and at most the two bytes each by which a longer saved form exceeds
// its encoding.
TEST(CausalStoreRestore, RingsHoldRoomForTheRecordsTheyKeep) {
  const auto plain = [](const Counters& c, const std::vector<CausalRecord>& records) {
    return saved_form(c, records);
  };
  const struct {
    const char* what;
    uint64_t diagnostic_capacity;
    std::vector<CausalRecord> records;
    Bytes (*saved)(const Counters&, const std::vector<CausalRecord>&);
  } cases[] = {
      {"diagnostic ring of one, durable archived, in seq order", 1, records_of_every_value(20000),
       plain},
      {"diagnostic ring of one, durable archived, out of order", 1, scrambled_records(20000, 5),
       plain},
      {"frame ring past its capacity, in seq order", 100, frame_heavy_records(56000), plain},
      {"frame ring past its capacity, in descending seq", 100, reversed(frame_heavy_records(56000)),
       plain},
      {"rings of one saved with longer varints", 1, scrambled_records(6000, 9),
       saved_form_with_long_varints},
      {"nothing dropped", 5000, records_of_every_value(9000), plain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Counters counters;
    counters.diagnostic_capacity = c.diagnostic_capacity;
    counters.next_seq = c.records.size() + 1;
    const CausalStore built =
        CausalStore::create(c.records, counters.diagnostic_capacity, counters.next_seq);
    for_both_reads(c.saved(counters, c.records), [&](const CausalStore& read) {
      expect_store_as_built(read, built);
      for (const EncodedRecordRing* ring : {&read.diagnostic(), &read.frame()}) {
        size_t kept_bytes = 0;
        for (size_t i = 0; i < ring->size(); ++i) kept_bytes += ring->encoded(i).size();
        EXPECT_GE(ring->byte_capacity(), kept_bytes);
        EXPECT_LE(ring->byte_capacity(), kept_bytes + 2 * ring->size());
      }
    });
  }
}

// A ring of one restored from many saved records takes room for that one alone, at no point of
// the restore: the bytes of the records it drops are checked and passed over, never held.
TEST(CausalStoreRestore, ARingOfOneTakesNoRoomForTheRecordsItDrops) {
  const auto plain = [](const Counters& c, const std::vector<CausalRecord>& records) {
    return saved_form(c, records);
  };
  constexpr uint64_t COUNT = 30000;
  // Ring records of both tiers whose seqs follow `seq_at` (of their place in the input).
  const auto ring_records = [](uint64_t (*seq_at)(uint64_t), uint64_t name_bytes) {
    std::vector<CausalRecord> out;
    for (uint64_t i = 0; i < COUNT; ++i) {
      CausalRecord r = record(seq_at(i), i % 3 == 0 ? RecordTier::Diagnostic : RecordTier::Frame,
                              ant_ref(i % 7));
      r.related = {tile_ref(i)};
      r.event_name.assign(name_bytes, 'e');
      out.push_back(std::move(r));
    }
    return out;
  };
  const auto ascending = [](uint64_t i) { return i + 1; };
  const auto descending = [](uint64_t i) { return COUNT - i; };
  const auto scrambled = [](uint64_t i) { return i * 7919 % COUNT + 1; };
  const struct {
    const char* what;
    std::vector<CausalRecord> records;
    Bytes (*saved)(const Counters&, const std::vector<CausalRecord>&);
  } cases[] = {
      {"in seq order", ring_records(ascending, 100), plain},
      {"in descending seq", ring_records(descending, 100), plain},
      {"seqs scrambled", ring_records(scrambled, 100), plain},
      {"saved with longer varints", ring_records(ascending, 1), saved_form_with_long_varints},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Counters counters;
    counters.diagnostic_capacity = 1;
    counters.frame_capacity = 1;
    counters.diagnostic_evicted = 5;
    counters.next_seq = COUNT + 1;
    // The store the saved form describes: the last record of each ring in input order, the
    // others counted as evicted.
    Counters trimmed = counters;
    size_t last[3] = {0, 0, 0};
    for (size_t i = 0; i < c.records.size(); ++i) {
      const RecordTier tier = c.records[i].tier;
      ++(tier == RecordTier::Frame ? trimmed.frame_evicted : trimmed.diagnostic_evicted);
      last[static_cast<size_t>(tier)] = i;
    }
    --trimmed.diagnostic_evicted;
    --trimmed.frame_evicted;
    const CausalRecord& last_diagnostic = c.records[last[1]];
    const CausalRecord& last_frame = c.records[last[2]];
    std::vector<CausalRecord> kept = {last_diagnostic, last_frame};
    if (last[1] > last[2]) std::swap(kept[0], kept[1]);
    const Bytes saved = c.saved(counters, c.records);

    velmora::test::AllocationCounter allocated;
    auto store = decode_causal_store(saved);
    const size_t taken = allocated.bytes();
    ASSERT_TRUE(store);
    ASSERT_EQ(store->diagnostic().size(), 1u);
    ASSERT_EQ(store->frame().size(), 1u);
    EXPECT_EQ(store->diagnostic().record(0), last_diagnostic);
    EXPECT_EQ(store->frame().record(0), last_frame);
    EXPECT_EQ(std::pair(store->diagnostic_evicted(), store->frame_evicted()),
              std::pair(trimmed.diagnostic_evicted, trimmed.frame_evicted));
    const CausalStore expected = restored(trimmed, kept);
    EXPECT_EQ(store->subject_index().entries(), expected.subject_index().entries());
    EXPECT_EQ(encode_causal_store(*store), encode_causal_store(expected));
    // Some room for the store itself and its index, none of it growing with the dropped records.
    EXPECT_LT(taken, 16 * 1024);
  }
}

// Saved in seq order, a store's index is built as its records are read: the restore notes none
// of the archived records' subjects for a second pass, which would take room for every subject
// each archived record names.
TEST(CausalStoreRestore, InSeqOrderNotesNoSubjectsOfArchivedRecords) {
  constexpr uint64_t COUNT = 40000;
  constexpr uint64_t RELATED = 30;
  std::vector<CausalRecord> records = durable_records(COUNT);
  for (CausalRecord& r : records) {
    for (uint64_t k = 0; k < RELATED; ++k) r.related.push_back(tile_ref(k));
  }
  const Bytes saved = saved_form({}, records);
  velmora::test::AllocationCounter allocated;
  auto store = decode_causal_store(saved);
  const size_t taken = allocated.bytes();
  ASSERT_TRUE(store);
  ASSERT_EQ(store->archived_count(), COUNT - KEPT_DURABLE_RECORDS);
  EXPECT_LT(taken, store->archived_count() * (RELATED + 1) * sizeof(SubjectRef));
}

// Durable records alone, whatever the order of their seqs: the index is the one of the records
// in input order, which is archive order, so the restore notes none of the archived records'
// subjects either.
TEST(CausalStoreRestore, DurableRecordsAloneNoteNoSubjectsInAnyOrder) {
  constexpr uint64_t COUNT = 40000;
  constexpr uint64_t RELATED = 30;
  const auto alternating = [](std::vector<CausalRecord> records) {
    for (size_t i = 0; i + 1 < records.size(); i += 2) std::swap(records[i], records[i + 1]);
    return records;
  };
  const struct {
    const char* what;
    std::vector<CausalRecord> records;
  } cases[] = {
      {"in descending seq", reversed(durable_records(COUNT))},
      {"down at every other record", alternating(durable_records(COUNT))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CausalRecord> records = c.records;
    for (size_t i = 0; i < records.size(); ++i) {
      for (uint64_t k = 0; k < RELATED; ++k) records[i].related.push_back(tile_ref(k + i % 3));
    }
    const Bytes saved = saved_form({}, records);
    velmora::test::AllocationCounter allocated;
    auto store = decode_causal_store(saved);
    const size_t taken = allocated.bytes();
    ASSERT_TRUE(store);
    ASSERT_EQ(store->archived_count(), COUNT - KEPT_DURABLE_RECORDS);
    EXPECT_LT(taken, store->archived_count() * (RELATED + 1) * sizeof(SubjectRef));
    const CausalStore built = CausalStore::create(records, 2048, COUNT + 1);
    EXPECT_EQ(store->subject_index().entries(), built.subject_index().entries());
  }
}

// Indexing a restored store must not inflate its archive again nor decode the archived records a
// second time: beyond what the records decoded once take, the restore allocates less than the
// archived records' texts (inflating every block and decoding its records again would take more
// than twice as much).
TEST(CausalStoreRestore, IndexesWithoutReadingTheArchiveBack) {
  std::vector<CausalRecord> records = durable_records(20000);
  uint64_t archived_text = 0;
  for (CausalRecord& r : records) {
    r.event_name.assign(1000, 'e');
    if (r.seq <= 15904) archived_text += r.event_name.size();
  }
  const Bytes saved = saved_form({}, records);

  size_t floor = 0;
  {
    sim::CompactReader reader(saved);
    std::vector<CausalRecord> decoded;
    velmora::test::AllocationCounter allocated;
    for (int counter = 0; counter < 5; ++counter) (void)reader.read_unsigned<uint64_t>();
    const uint64_t count = reader.read_length();
    for (uint64_t i = 0; i < count; ++i) {
      CausalRecord r;
      sim::compact_read(reader, r);
      decoded.push_back(std::move(r));
    }
    floor = allocated.bytes();
    ASSERT_FALSE(reader.failed());
  }
  velmora::test::AllocationCounter allocated;
  auto store = decode_causal_store(saved);
  const size_t taken = allocated.bytes();
  ASSERT_TRUE(store);
  ASSERT_EQ(store->archived_count(), 15904u);
  EXPECT_LT(taken, floor + archived_text);
  // The archived records go into their blocks as their saved bytes, never built as records: the
  // restore takes less than decoding every record would.
  EXPECT_LT(taken, floor);
}

// A long ring is given its room once: growing it step by step would take, over its growth, more
// memory than its records need, and hold its records twice while moving them. The room follows
// the records the input holds, up to the ring's capacity.
TEST(CausalStoreRestore, TakesRoomForALongRingOnce) {
  const struct {
    const char* what;
    uint64_t frame_capacity;
    uint64_t kept;
  } cases[] = {{"every record kept", 100'000, 100'000}, {"ring trimmed", 30'000, 30'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CausalRecord> records;
    for (uint64_t seq = 1; seq <= 100'000; ++seq) records.push_back(record(seq, RecordTier::Frame));
    Counters counters;
    counters.frame_capacity = c.frame_capacity;
    const Bytes saved = saved_form(counters, records);
    velmora::test::AllocationCounter allocated;
    auto store = decode_causal_store(saved);
    const size_t taken = allocated.bytes();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->frame().size(), c.kept);
    EXPECT_LT(taken, 5 * (c.kept + 1) * sizeof(CausalRecord) / 4);
    // The records are kept as their encodings: the ring takes at most the saved bytes, a start
    // for each record it keeps and the summaries of its runs, a byte per record.
    const size_t summaries = (c.kept / RING_SUMMARY_RECORDS + 2) * RING_SUMMARY_FILTER_BITS / 8;
    EXPECT_LT(taken, saved.size() + (c.kept + 1) * sizeof(size_t) + summaries + 64 * 1024);
  }
}

// With no more records left than a ring holds, none of its tier can be dropped, and with a few
// more only its oldest can: the restore keeps them with no pass ahead, so through a window it
// holds a few pieces of its input beside what waits for the durable list, not the ring's records
// twice. The store is the one routing gives, its index naming the oldest records that stayed; the
// ring takes its room once, for as much as the rest of the input holds, and keeps no more than an
// eighth beyond its records.
TEST(CausalStoreRestore, ARingHoldingAllButAFewRecordsLeftTakesNoPassAhead) {
  // `frames` frame records of seqs from 1, each naming a tile (the first 40 one of their own),
  // then `durable` ones named at length.
  const auto frames_then_durable = [](uint64_t frames, uint64_t durable) {
    std::vector<CausalRecord> out;
    for (uint64_t i = 0; i < frames + durable; ++i) {
      CausalRecord r =
          record(i + 1, i < frames ? RecordTier::Frame : RecordTier::Durable, ant_ref(i % 5));
      r.related = {tile_ref(i < 40 ? 100000 + i : i % 30)};
      if (i >= frames) r.event_name.assign(1500, static_cast<char>('a' + i % 26));
      out.push_back(std::move(r));
    }
    return out;
  };
  const uint64_t held = DEFAULT_FRAME_CAPACITY;
  const struct {
    const char* what;
    std::vector<CausalRecord> records;
  } cases[] = {
      {"frame records alone, as many as the ring holds", frames_then_durable(held, 0)},
      {"frame records alone, fewer", frames_then_durable(30000, 0)},
      {"frame records before long durable ones", frames_then_durable(30000, 2000)},
      {"frame and diagnostic records between durable ones", reversed(frame_heavy_records(20000))},
      {"a few frame records more than the ring holds", frames_then_durable(held + 300, 0)},
      {"the same in descending seq", reversed(frames_then_durable(held + 300, 0))},
      {"as many as the ring holds, a few durable ones after", frames_then_durable(held, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Counters counters;
    counters.diagnostic_capacity = 50000;  // as the frame ring, more than the records
    counters.next_seq = c.records.size() + 1;
    const CausalStore built =
        CausalStore::create(c.records, counters.diagnostic_capacity, counters.next_seq);
    const Bytes saved = saved_form(counters, c.records);
    size_t most_held = 0;
    for_both_reads(
        saved,
        [&](const CausalStore& read) {
          expect_store_as_built(read, built);
          for (const EncodedRecordRing* ring : {&read.diagnostic(), &read.frame()}) {
            size_t kept_bytes = 0;
            for (size_t i = 0; i < ring->size(); ++i) kept_bytes += ring->encoded(i).size();
            EXPECT_GE(ring->byte_capacity(), kept_bytes);
            EXPECT_LE(ring->byte_capacity(), kept_bytes + kept_bytes / 8);
          }
        },
        &most_held);
    // Durable records wait for their place from the first of them on, ring records among them.
    size_t waiting_bytes = 0;
    bool durable_came = false;
    for (const CausalRecord& r : c.records) {
      durable_came = durable_came || r.tier == RecordTier::Durable;
      if (durable_came) waiting_bytes += sim::to_compact_bytes(r).size();
    }
    const size_t step = std::max<size_t>(8191, saved.size() / 32);
    EXPECT_LE(most_held, waiting_bytes + 3 * step);
  }
}

TEST(CausalStoreRestore, RefusesDamagedSavedForms) {
  const Bytes good = saved_form({}, {record(1, RecordTier::Durable)});
  Bytes bad_tier = good;
  // The tier byte sits just before the event name's length and text and the absent wall clock.
  bad_tier[bad_tier.size() - 5] = 3;
  Bytes bad_varint = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  Bytes truncated(good.begin(), good.end() - 1);
  // A count no input could hold.
  Bytes huge_count = {0x01, 0x01, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  // The same for frame records in a ring whose saved capacity could take them all.
  Bytes huge_ring = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00,
                     0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  // `records` frame records of 1,000 subjects each under a ring of `capacity`: the whole form,
  // the form with its last byte cut, and the whole form with the last record named by no text.
  struct RingForms {
    Bytes whole, cut, bad_text;
  };
  const auto ring_forms = [](uint64_t capacity, uint64_t records) {
    Counters counters;
    counters.frame_capacity = capacity;
    std::vector<CausalRecord> frame;
    for (uint64_t seq = 1; seq <= records; ++seq) {
      CausalRecord r = record(seq, RecordTier::Frame);
      for (uint64_t k = 0; k < 1000; ++k) r.related.push_back(tile_ref(seq * 1000 + k));
      frame.push_back(std::move(r));
    }
    RingForms forms;
    forms.whole = saved_form(counters, frame);
    forms.cut.assign(forms.whole.begin(), forms.whole.end() - 1);
    frame.back().event_name = "\xFF";
    forms.bad_text = saved_form(counters, frame);
    return forms;
  };
  // Frame records the ring keeps and indexes as they come; whole to the pass ahead, which reads
  // no texts.
  const RingForms ring_of_all = ring_forms(1'000'000, 3);
  // Frame records one more than their ring holds: pushed as they come, none indexed until the end.
  const RingForms ring_of_most = ring_forms(8, 9);
  // One frame record of a count no input could hold, under a ring that holds all of them, and
  // under one that holds all but one: the ring's room is weighed by the input left, not the count.
  const auto one_of_many = [](uint64_t frame_capacity) {
    sim::CompactWriter w;
    for (uint64_t v : {uint64_t{1}, frame_capacity, uint64_t{0}, uint64_t{0}, uint64_t{2},
                       uint64_t{0xFFFF'FFFF}}) {
      w.write_unsigned(v);
    }
    sim::compact_write(w, record(1, RecordTier::Frame));
    return std::move(w).take();
  };
  const struct {
    const char* what;
    Bytes bytes;
    sim::EncodingError error;
  } cases[] = {
      {"tier 3", bad_tier, sim::EncodingError::DecodeRejected},
      {"over-long varint", bad_varint, sim::EncodingError::BadVarint},
      {"record cut short", truncated, sim::EncodingError::UnexpectedEnd},
      {"count beyond the input", huge_count, sim::EncodingError::UnexpectedEnd},
      {"ring records beyond the input", huge_ring, sim::EncodingError::UnexpectedEnd},
      {"indexed ring records, the last cut short", ring_of_all.cut,
       sim::EncodingError::UnexpectedEnd},
      {"indexed ring records, the last named by no text", ring_of_all.bad_text,
       sim::EncodingError::BadUtf8},
      {"ring records one over their ring, the last cut short", ring_of_most.cut,
       sim::EncodingError::UnexpectedEnd},
      {"ring records one over their ring, the last named by no text", ring_of_most.bad_text,
       sim::EncodingError::BadUtf8},
      {"a ring record of a count beyond the input, the ring as long", one_of_many(0xFFFF'FFFF),
       sim::EncodingError::UnexpectedEnd},
      {"the same, the ring one shorter", one_of_many(0xFFFF'FFFE),
       sim::EncodingError::UnexpectedEnd},
      {"no input", {}, sim::EncodingError::UnexpectedEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    velmora::test::AllocationCounter allocated;
    const auto store = decode_causal_store(c.bytes);
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error(), c.error);
    EXPECT_LT(allocated.bytes(), sim::MAX_RESERVE_BYTES);
  }
  EXPECT_TRUE(decode_causal_store(good));
  EXPECT_TRUE(decode_causal_store(ring_of_all.whole));
  EXPECT_TRUE(decode_causal_store(ring_of_most.whole));
}

TEST(CausalStoreRestore, MutatedSavedFormsGiveAStoreOrAnError) {
  std::vector<Bytes> seeds;
  seeds.push_back(encode_causal_store(CausalStore()));
  {
    Counters c;
    c.diagnostic_capacity = 2;
    c.frame_capacity = 2;
    CausalStore store = restored(c, {});
    for (int i = 0; i < 12; ++i) {
      CausalRecordDraft d =
          draft_about(ant_ref(static_cast<uint64_t>(i % 3)), static_cast<RecordTier>(i % 3),
                      {tile_ref(static_cast<uint64_t>(i % 4)), colony_ref(1)});
      d.factors = {{"energy", 0.5f, std::nullopt, 1.0f}};
      d.causes = {static_cast<uint64_t>(i)};
      d.origins = {CauseOrigin::subsystem("simulation")};
      store.append(d);
    }
    seeds.push_back(encode_causal_store(store));
  }
  seeds.push_back(saved_form({}, {record(5, RecordTier::Frame), record(2, RecordTier::Durable),
                                  record(2, RecordTier::Diagnostic)}));

  test::MutationRng rng(0x5EED5702E11ull);
  int decoded_count = 0;
  for (int round = 0; round < test::MUTATION_ROUNDS; ++round) {
    Bytes bytes = seeds[rng.below(seeds.size())];
    test::mutate(bytes, rng);
    auto store = decode_causal_store(bytes);
    // Read from a stream whose bytes the store does not see, the same bytes read or fail alike.
    sim::CompactReader reader(bytes);
    CausalStore streamed;
    read_causal_store(reader, streamed);
    ASSERT_EQ(reader.finish(), store ? std::nullopt : std::optional(store.error()))
        << "round " << round;
    // Through a window that hands the bytes over a few at a time, likewise.
    velmora::test::TricklingWindow window(bytes, 1 + static_cast<size_t>(round % 50));
    sim::CompactReader through(window);
    CausalStore windowed;
    read_causal_store(through, {}, windowed);
    ASSERT_EQ(through.finish(), reader.finish()) << "round " << round;
    if (!store) continue;
    ASSERT_EQ(encode_causal_store(streamed), encode_causal_store(*store)) << "round " << round;
    ASSERT_EQ(streamed.subject_index(), store->subject_index()) << "round " << round;
    ASSERT_EQ(encode_causal_store(windowed), encode_causal_store(*store)) << "round " << round;
    ASSERT_EQ(windowed.subject_index(), store->subject_index()) << "round " << round;
    ++decoded_count;
    ASSERT_EQ(ascending_seqs(*store).size(), store->record_count()) << "round " << round;
    ASSERT_EQ(descending_seqs(*store).size(), store->record_count()) << "round " << round;
    // A restored store takes appends in every tier.
    for (RecordTier tier : {RecordTier::Durable, RecordTier::Diagnostic, RecordTier::Frame}) {
      store->append(draft_about(ant_ref(0), tier, {tile_ref(0)}));
    }
    auto again = decode_causal_store(encode_causal_store(*store));
    ASSERT_TRUE(again) << "round " << round;
    ASSERT_EQ(again->record_count(), store->record_count()) << "round " << round;
  }
  EXPECT_GT(decoded_count, 0);
  EXPECT_LT(decoded_count, test::MUTATION_ROUNDS);
}

// A store whose records use every kind of value a record can hold: every fact and origin kind,
// factors with and without a threshold, texts beyond one byte per character, a wall clock.
CausalStore store_of_every_value(int records) {
  Counters c;
  c.diagnostic_capacity = 3;
  c.frame_capacity = 2;
  CausalStore store = restored(c, {});
  for (int i = 0; i < records; ++i) {
    CausalRecordDraft d =
        draft_about(ant_ref(static_cast<uint64_t>(i % 3)), static_cast<RecordTier>(i % 3),
                    {tile_ref(static_cast<uint64_t>(i % 4)), colony_ref(1)});
    d.factors = {{"\u00e9nergie", 0.5f, std::nullopt, 1.0f}, {"age", 1.5f, 0.25f, 2.0f}};
    d.causes = {static_cast<uint64_t>(i), 70'000};
    d.origins = {CauseOrigin::command(static_cast<uint64_t>(i)), CauseOrigin::ui_control("pause"),
                 CauseOrigin::surface("map"), CauseOrigin::subsystem("simulation")};
    d.facts = {{"flag", FactValue{true}},
               {"signed", FactValue{int64_t{-5}}},
               {"unsigned", FactValue{uint64_t{7}}},
               {"float", FactValue{0.125}},
               {"text", FactValue{std::string("fourmi \u00e9")}}};
    d.event_name = "simulation.ant.activity_changed";
    if (i % 2 == 0) d.wall_clock_ms = 1'700'000'000'000 + static_cast<uint64_t>(i);
    store.append(d);
  }
  return store;
}

// Skipping a saved form ends where reading it ends, refuses what reading refuses with the same
// error, and keeps nothing.
TEST(CausalStoreSkip, AgreesWithReadingOnMutatedSavedForms) {
  const std::vector<Bytes> seeds = {
      encode_causal_store(CausalStore()), encode_causal_store(store_of_every_value(12)),
      saved_form({}, {record(5, RecordTier::Frame), record(2, RecordTier::Durable)})};
  test::MutationRng rng(0x5EED5C1Bull);
  int refused = 0;
  for (int round = 0; round < test::MUTATION_ROUNDS; ++round) {
    Bytes bytes = seeds[rng.below(seeds.size())];
    if (round > 0) test::mutate(bytes, rng);
    sim::CompactReader read(bytes);
    CausalStore store;
    read_causal_store(read, store);
    sim::CompactReader skipped(bytes);
    {
      velmora::test::AllocationCounter allocated;
      skip_causal_store(skipped);
      ASSERT_EQ(allocated.bytes(), 0u) << "round " << round;
    }
    ASSERT_EQ(skipped.finish(), read.finish()) << "round " << round;
    if (read.failed()) {
      ++refused;
      continue;
    }
    ASSERT_EQ(skipped.position(), read.position()) << "round " << round;
  }
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, test::MUTATION_ROUNDS);
}

}  // namespace
}  // namespace velmora::causality
