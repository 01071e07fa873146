// why and explain on the stores a crafted save can hold: millions of tiny records, one record of
// millions of facts, and archive blocks of hundreds of megabytes whose records the causes take
// turns over, and a frame ring of millions of tiny records. Each store is built through its saved
// form and read as a load reads it. A question is timed against a floor of the same run: one
// inflation of the store's largest archive block, or for a store with none, one pass over its
// largest record's facts, or over the seqs of its frame ring. Counters: the ratio
// (vs_floor), the store's records and blocks, and a digest of the answers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "causal_queries.h"
#include "causal_store.h"
#include "encoding/compact_codec.h"
#include "floor.h"
#include "fnv1a.h"
#include "zlib_stream.h"

namespace {

using velmora::causality::CausalOutcome;
using velmora::causality::CausalRecord;
using velmora::causality::CausalStore;
using velmora::causality::CauseNode;
using velmora::causality::SubjectKind;
using velmora::causality::SubjectRef;
using velmora::causality::WhyQuery;

constexpr uint64_t TINY_RECORDS = 19'000'000;
constexpr uint64_t MANY_FACTS = 25'000'000;
constexpr uint64_t ANY_TICK = UINT64_MAX;
constexpr SubjectRef NAMED_ANT{SubjectKind::Ant, 1};

enum class Shape : int64_t {
  // 19 million identical durable records of 20 bytes.
  TinyRecords,
  // The same, their seqs taking turns between 2 and 1, so that the kept records are out of order.
  TinyRecordsOutOfOrder,
  // One durable record with 25 million facts.
  ManyFacts,
  // Three blocks' worth of records with 100,000-byte event names: the newest cites records that
  // take turns between the two archive blocks of about 400 MB each, and each archived record
  // cites the next one along in the other block, so every level of the tree reads both.
  TwoLargeBlocksInTurn,
  // 19 million tiny frame records in a ring of that capacity, their seqs taking turns.
  HugeFrameRing,
  // The two large blocks again, the newest citing the last records of each and each archived
  // record the one before it along in the other block: every level reads both blocks to their
  // ends, a record further back than the level before.
  TwoLargeBlocksInTurnAtTheirEnds,
};

// A saved store: the five counters, then the records `record_at` writes for 0..count-1.
template <class RecordAt>
CausalStore restored(uint64_t count, uint64_t next_seq, RecordAt record_at,
                     uint64_t frame_capacity = velmora::causality::DEFAULT_FRAME_CAPACITY) {
  velmora::sim::CompactWriter w;
  for (uint64_t v : {velmora::causality::DEFAULT_DIAGNOSTIC_CAPACITY, frame_capacity, uint64_t{0},
                     uint64_t{0}, next_seq}) {
    w.write_unsigned(v);
  }
  w.write_length(count);
  for (uint64_t i = 0; i < count; ++i) velmora::sim::compact_write(w, record_at(i));
  auto store = velmora::causality::decode_causal_store(std::move(w).take());
  if (!store) return CausalStore();
  return std::move(*store);
}

CausalRecord tiny_record(uint64_t seq) {
  CausalRecord r;
  r.seq = seq;
  r.tick = 1;
  r.subject = NAMED_ANT;
  r.outcome = CausalOutcome::TaskChanged;
  r.confidence = 1.0f;
  return r;
}

CausalStore build(Shape shape) {
  switch (shape) {
    case Shape::TinyRecords: {
      const CausalRecord r = tiny_record(1);
      return restored(TINY_RECORDS, 2, [&](uint64_t) -> const CausalRecord& { return r; });
    }
    case Shape::TinyRecordsOutOfOrder: {
      const CausalRecord seqs[] = {tiny_record(2), tiny_record(1)};
      return restored(TINY_RECORDS, 3,
                      [&](uint64_t i) -> const CausalRecord& { return seqs[i % 2]; });
    }
    case Shape::ManyFacts: {
      CausalRecord r = tiny_record(1);
      r.factors = {{"energy", 0.5f, std::nullopt, 1.0f}};
      r.facts.assign(MANY_FACTS, {"k", uint64_t{7}});
      return restored(1, 2, [&](uint64_t) -> const CausalRecord& { return r; });
    }
    case Shape::TwoLargeBlocksInTurn:
    case Shape::TwoLargeBlocksInTurnAtTheirEnds: {
      const bool at_ends = shape == Shape::TwoLargeBlocksInTurnAtTheirEnds;
      constexpr uint64_t BLOCK = velmora::causality::ARCHIVE_BLOCK_RECORDS;
      constexpr uint64_t COUNT = 3 * BLOCK;
      CausalRecord r = tiny_record(0);
      r.event_name.assign(100'000, 'e');
      return restored(COUNT, COUNT + 1, [&](uint64_t i) -> const CausalRecord& {
        r.seq = i + 1;
        r.tick = i + 1;
        r.subject = {SubjectKind::Ant, i % 1500};
        r.causes.clear();
        if (at_ends) {
          // Seq s is record s - 1; the record before along in the other block.
          if (i < 2 * BLOCK && i % BLOCK > 0) r.causes.push_back((i + BLOCK) % (2 * BLOCK));
          if (r.seq == COUNT) {
            for (uint64_t c = 0; c < 64; ++c) r.causes.push_back((1 + c % 2) * BLOCK - c / 2);
          }
        } else if (i < BLOCK) {
          r.causes.push_back(BLOCK + i + 2);  // the next one along in the other block
        } else if (i < 2 * BLOCK) {
          r.causes.push_back(i - BLOCK + 2);
        } else if (r.seq == COUNT) {
          for (uint64_t c = 0; c < 64; ++c) r.causes.push_back(1 + (c % 2) * BLOCK + c / 2);
        }
        return r;
      });
    }
    case Shape::HugeFrameRing: {
      CausalRecord seqs[] = {tiny_record(2), tiny_record(1)};
      for (CausalRecord& r : seqs) r.tier = velmora::causality::RecordTier::Frame;
      return restored(
          TINY_RECORDS, 3, [&](uint64_t i) -> const CausalRecord& { return seqs[i % 2]; },
          TINY_RECORDS);
    }
  }
  return CausalStore();
}

// The floor: one inflation of the largest block, or one pass over the largest record's facts and
// the frame ring's seqs.
class QueryFloor {
 public:
  explicit QueryFloor(const CausalStore& store) : store_(store) {
    for (const velmora::causality::ArchiveBlock& b : store.blocks()) {
      if (!largest_ || b.raw_len > largest_->raw_len) largest_ = &b;
    }
  }
  uint64_t run() const {
    if (largest_ != nullptr) {
      auto bytes = velmora::causality::inflate_bytes(largest_->compressed, largest_->raw_len,
                                                     largest_->raw_len);
      return bytes ? bytes->size() : 0;
    }
    uint64_t keys = 0;
    const velmora::causality::EncodedRecordRing& frame = store_.frame();
    for (size_t i = 0; i < frame.size(); ++i) keys += frame.seq(i);
    for (const CausalRecord& r : store_.durable()) {
      for (const velmora::causality::CausalFact& f : r.facts) keys += f.key.size();
    }
    return keys;
  }

 private:
  const CausalStore& store_;
  const velmora::causality::ArchiveBlock* largest_ = nullptr;
};

// The questions a terminal user can ask of every shape, its newest record's seq explained last.
std::vector<WhyQuery> why_questions() {
  return {
      {NAMED_ANT, ANY_TICK, std::nullopt},                           // named by the newest record
      {{SubjectKind::Ant, 2}, ANY_TICK, std::nullopt},               // named by no record
      {{SubjectKind::Tile, 5 + 7 * 65536}, ANY_TICK, std::nullopt},  // a tile no record names
      {NAMED_ANT, ANY_TICK, CausalOutcome::Death},                   // an outcome no record has
      {NAMED_ANT, 0, std::nullopt},                                  // before every record
  };
}

void add_tree(velmora::Fnv1a& h, const CauseNode& node) {
  h.word(static_cast<uint64_t>(node.kind));
  h.word(node.seq);
  for (const CauseNode& child : node.children) add_tree(h, child);
}

// Every why question and the explain of the store's newest seq, their answers added to `h`.
void ask_all(const CausalStore& store, velmora::Fnv1a& h) {
  for (const WhyQuery& q : why_questions()) {
    const velmora::causality::WhyAnswer answer = velmora::causality::latest_for_subject(store, q);
    h.word(answer.record() != nullptr ? answer.record()->seq : 0);
  }
  std::vector<uint64_t> path;
  add_tree(h, velmora::causality::cause_tree(store, store.next_seq() - 1,
                                             velmora::causality::EXPLAIN_DEPTH, path));
}

struct Crafted {
  CausalStore store;
  // The first round of questions after the load: it makes what later rounds reuse.
  double first_round_seconds = 0.0;
  uint64_t answers_digest = 0;
};

const Crafted& crafted(Shape shape) {
  static std::map<Shape, std::unique_ptr<Crafted>> built;
  auto& slot = built[shape];
  if (!slot) {
    slot = std::make_unique<Crafted>();
    slot->store = build(shape);
    velmora::Fnv1a h;
    slot->first_round_seconds = velmora::bench::seconds_of([&] { ask_all(slot->store, h); });
    slot->answers_digest = h.value();
  }
  return *slot;
}

// Every why question and the explain of the newest seq, against the floor. first_round_ms is
// the first round after the load, which makes the lookup index the later rounds reuse.
void BM_CraftedStoreQueries(benchmark::State& state) {
  const Crafted& crafted_store = crafted(static_cast<Shape>(state.range(0)));
  const CausalStore& store = crafted_store.store;
  const QueryFloor floor(store);
  double subject_seconds = 0.0, floor_seconds = 0.0;
  uint64_t floor_work = 0;
  bool same_answers = true;
  for (auto _ : state) {
    velmora::Fnv1a h;
    subject_seconds += velmora::bench::seconds_of([&] { ask_all(store, h); });
    same_answers = same_answers && h.value() == crafted_store.answers_digest;
    floor_seconds += velmora::bench::seconds_of([&] { floor_work += floor.run(); });
  }
  if (!same_answers) state.SkipWithError("a later round answered differently");
  benchmark::DoNotOptimize(floor_work);
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  state.counters["first_round_ms"] = crafted_store.first_round_seconds * 1e3;
  state.counters["records"] = static_cast<double>(store.record_count());
  state.counters["blocks"] = static_cast<double>(store.blocks().size());
  state.counters["digest_low32"] = static_cast<double>(crafted_store.answers_digest & 0xFFFFFFFFu);
}
BENCHMARK(BM_CraftedStoreQueries)
    ->Arg(static_cast<int64_t>(Shape::TinyRecords))
    ->Arg(static_cast<int64_t>(Shape::TinyRecordsOutOfOrder))
    ->Arg(static_cast<int64_t>(Shape::ManyFacts))
    ->Arg(static_cast<int64_t>(Shape::TwoLargeBlocksInTurn))
    ->Arg(static_cast<int64_t>(Shape::HugeFrameRing))
    ->Arg(static_cast<int64_t>(Shape::TwoLargeBlocksInTurnAtTheirEnds))
    ->Unit(benchmark::kMillisecond);

}  // namespace
