#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "causal_queries.h"
#include "causal_store.h"
#include "encoding/compact_codec.h"
#include "floor.h"
#include "fnv1a.h"
#include "record_lookup.h"
#include "zlib_stream.h"

namespace {

using velmora::causality::CausalRecord;
using velmora::causality::CausalRecordDraft;
using velmora::causality::CausalStore;
using velmora::causality::CauseNode;
using velmora::causality::EXPLAIN_DEPTH;
using velmora::causality::MAX_CAUSE_TREE_NODES;

// Each record cites the one before it this many times, so that a tree of any record runs into
// the node cap and every node costs a lookup.
constexpr size_t CITATIONS = 100;

CausalRecordDraft citing_draft(uint64_t seq) {
  CausalRecordDraft d;
  d.tick = seq;
  d.subject = {velmora::causality::SubjectKind::Ant, seq % 1500};
  d.outcome = velmora::causality::CausalOutcome::TaskChanged;
  if (seq > 1) d.causes.assign(CITATIONS, seq - 1);
  d.confidence = 1.0f;
  d.event_name = "simulation.ant.activity_changed";
  return d;
}

// Records 1..count, each but the first citing its predecessor CITATIONS times: all but the newest
// 4,096 to 8,191 end up in archive blocks.
const CausalStore& crafted_history(uint64_t count) {
  static std::map<uint64_t, std::unique_ptr<CausalStore>> built;
  auto& slot = built[count];
  if (!slot) {
    slot = std::make_unique<CausalStore>();
    for (uint64_t seq = 1; seq <= count; ++seq) slot->append(citing_draft(seq));
  }
  return *slot;
}

// The same history appended after restoring a save that holds one durable record, seq 5, and a
// next seq of 1: the kept records are out of order from the start, so every explain indexes
// them all first.
const CausalStore& out_of_order_history(uint64_t count) {
  static std::map<uint64_t, std::unique_ptr<CausalStore>> built;
  auto& slot = built[count];
  if (!slot) {
    CausalRecord early;
    early.seq = 5;
    velmora::sim::CompactWriter saved;
    for (uint64_t v :
         {velmora::causality::DEFAULT_DIAGNOSTIC_CAPACITY,
          velmora::causality::DEFAULT_FRAME_CAPACITY, uint64_t{0}, uint64_t{0}, uint64_t{1}}) {
      saved.write_unsigned(v);
    }
    saved.write_length(1);
    velmora::sim::compact_write(saved, early);
    auto store = velmora::causality::decode_causal_store(std::move(saved).take());
    slot = std::make_unique<CausalStore>(std::move(*store));
    for (uint64_t seq = 1; seq <= count; ++seq) slot->append(citing_draft(seq));
  }
  return *slot;
}

// The tree as explain builds it, with records found by `find` (null for none): the same depth,
// cycle and node cap rules as CausalStore::cause_tree.
template <typename Find>
CauseNode tree_with(Find& find, uint64_t seq, uint64_t depth, std::vector<uint64_t>& path,
                    size_t& budget) {
  CauseNode node;
  node.seq = seq;
  node.kind = CauseNode::Kind::Truncated;
  if (--budget == 0 || depth == 0) return node;
  if (std::find(path.begin(), path.end(), seq) != path.end()) return node;
  std::shared_ptr<const CausalRecord> record = find(seq);
  if (!record) {
    node.kind = CauseNode::Kind::Missing;
    return node;
  }
  node.kind = CauseNode::Kind::Record;
  node.record = std::move(record);
  path.push_back(seq);
  for (uint64_t cause : node.record->causes) {
    if (budget == 0) break;
    node.children.push_back(tree_with(find, cause, depth - 1, path, budget));
  }
  path.pop_back();
  return node;
}

template <typename Find>
CauseNode explain_with(Find find, uint64_t seq) {
  std::vector<uint64_t> path;
  size_t budget = MAX_CAUSE_TREE_NODES;
  return tree_with(find, seq, EXPLAIN_DEPTH, path, budget);
}

void digest_tree(velmora::Fnv1a& h, const CauseNode& node, uint64_t& nodes) {
  ++nodes;
  h.word(static_cast<uint64_t>(node.kind));
  h.word(node.seq);
  h.word(node.record ? node.record->tick : 0);
  for (const CauseNode& child : node.children) digest_tree(h, child, nodes);
}

struct TreeSummary {
  uint64_t digest = 0;
  uint64_t nodes = 0;
};

TreeSummary summarise(const CauseNode& root) {
  velmora::Fnv1a h;
  TreeSummary s;
  digest_tree(h, root, s.nodes);
  s.digest = h.value();
  return s;
}

// The floor: the same tree over the few records it reaches, found once beforehand by one read
// of the store and then looked up in a flat list. What remains is the tree's own work (a node
// for each cause, sharing its record), which no lookup can avoid.
struct ReachedRecords {
  uint64_t first = 0;
  std::vector<std::shared_ptr<const CausalRecord>> records;

  ReachedRecords(const CausalStore& store, uint64_t root) {
    first = root > EXPLAIN_DEPTH ? root - EXPLAIN_DEPTH : 0;
    records.resize(root - first + 1);
    auto it = store.iter();
    while (const CausalRecord* r = it.next()) {
      if (r->seq < first || r->seq > root) continue;
      auto& slot = records[r->seq - first];
      if (!slot) slot = std::make_shared<const CausalRecord>(r->clone());
    }
  }
  std::shared_ptr<const CausalRecord> find(uint64_t seq) const {
    if (seq < first || seq - first >= records.size()) return nullptr;
    return records[seq - first];
  }
};

// explain of `root` in a crafted history of state.range(0) records, against its floor. The
// counters give the tree's nodes and digest; a tree that differs from the floor's (whose records
// are those an ascending read meets first) fails the run.
void explain_against_floor(benchmark::State& state, const CausalStore& store, uint64_t root) {
  const ReachedRecords reached(store, root);
  double explain_seconds = 0.0, floor_seconds = 0.0;
  TreeSummary subject, floor;
  for (auto _ : state) {
    explain_seconds += velmora::bench::seconds_of([&] {
      std::vector<uint64_t> path;
      subject = summarise(velmora::causality::cause_tree(store, root, EXPLAIN_DEPTH, path));
    });
    state.PauseTiming();
    floor_seconds += velmora::bench::seconds_of([&] {
      floor = summarise(explain_with([&](uint64_t seq) { return reached.find(seq); }, root));
    });
    state.ResumeTiming();
  }
  if (subject.digest != floor.digest) state.SkipWithError("explain differs from its floor");
  velmora::bench::report_floor(state, explain_seconds, floor_seconds);
  state.counters["nodes"] = static_cast<double>(subject.nodes);
  state.counters["digest_low32"] = static_cast<double>(subject.digest & 0xFFFFFFFFu);
}

// The newest record: its tree lies in the durable queue.
void BM_ExplainNewest(benchmark::State& state) {
  const auto count = static_cast<uint64_t>(state.range(0));
  explain_against_floor(state, crafted_history(count), count);
}
BENCHMARK(BM_ExplainNewest)
    ->Arg(12'288)
    ->Arg(30'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// A record half way through the history: its tree lies in the archive.
void BM_ExplainArchived(benchmark::State& state) {
  const auto count = static_cast<uint64_t>(state.range(0));
  explain_against_floor(state, crafted_history(count), count / 2);
}
BENCHMARK(BM_ExplainArchived)
    ->Arg(12'288)
    ->Arg(30'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// The newest record of a history whose kept records are out of order.
void BM_ExplainNewestOutOfOrder(benchmark::State& state) {
  const auto count = static_cast<uint64_t>(state.range(0));
  const CausalStore& store = out_of_order_history(count);
  if (velmora::causality::RecordLookup(store).ascending(velmora::causality::LookupSource::Kept)) {
    state.SkipWithError("the kept records are in order");
    return;
  }
  explain_against_floor(state, store, count);
}
BENCHMARK(BM_ExplainNewestOutOfOrder)->Arg(12'288)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The same explain with every node found by a read from the oldest record, as explain once
// did: what the lookup is measured against. One iteration, as it takes seconds on the longer
// history; the tree must equal the one cause_tree builds.
void BM_ExplainNewestByWalk(benchmark::State& state) {
  const CausalStore& store = crafted_history(static_cast<uint64_t>(state.range(0)));
  const auto root = static_cast<uint64_t>(state.range(0));
  TreeSummary walked;
  for (auto _ : state) {
    walked = summarise(explain_with(
        [&](uint64_t seq) -> std::shared_ptr<const CausalRecord> {
          auto record = velmora::causality::find_record_by_walk(store, seq);
          if (!record) return nullptr;
          return std::make_shared<const CausalRecord>(std::move(*record));
        },
        root));
  }
  std::vector<uint64_t> path;
  if (summarise(velmora::causality::cause_tree(store, root, EXPLAIN_DEPTH, path)).digest !=
      walked.digest) {
    state.SkipWithError("explain differs from the walk");
  }
  state.counters["nodes"] = static_cast<double>(walked.nodes);
  state.counters["digest_low32"] = static_cast<double>(walked.digest & 0xFFFFFFFFu);
}
BENCHMARK(BM_ExplainNewestByWalk)
    ->Arg(12'288)
    ->Arg(100'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A history a crafted save can hold, restored from its saved form as a load restores it:
// `blocks` archive blocks of 4,096 records whose event names are `name_bytes` long, 4,096 kept
// records after them, the newest of which cites 4,095 archived records taking turns over the
// blocks, so that no two causes in a row lie in the same block.
const CausalStore& turn_taking_history(uint64_t blocks, size_t name_bytes) {
  static std::map<std::pair<uint64_t, size_t>, std::unique_ptr<CausalStore>> built;
  auto& slot = built[{blocks, name_bytes}];
  if (!slot) {
    const uint64_t count = (blocks + 1) * velmora::causality::ARCHIVE_BLOCK_RECORDS;
    CausalStore appended;
    for (uint64_t seq = 1; seq <= count; ++seq) {
      CausalRecordDraft d = citing_draft(seq);
      d.causes.clear();
      d.event_name.assign(name_bytes, 'e');
      if (seq == count) {
        for (uint64_t i = 0; i + 1 < MAX_CAUSE_TREE_NODES; ++i) {
          d.causes.push_back(1 + (i % blocks) * velmora::causality::ARCHIVE_BLOCK_RECORDS +
                             i / blocks);
        }
      }
      appended.append(std::move(d));
    }
    auto restored =
        velmora::causality::decode_causal_store(velmora::causality::encode_causal_store(appended));
    slot = std::make_unique<CausalStore>(std::move(*restored));
  }
  return *slot;
}

// explain of the newest record of `store` against the floor of a tree over archived records:
// each block the tree reads inflated once, and the tree built over its records, found
// beforehand and looked up by seq. The counters give the tree's nodes and digest, and the blocks
// it reads.
void explain_against_block_floor(benchmark::State& state, const CausalStore& store) {
  const uint64_t root = store.next_seq() - 1;
  std::map<uint64_t, std::shared_ptr<const CausalRecord>> records;
  std::set<size_t> read;
  {
    velmora::causality::RecordLookup lookup(store);
    std::vector<uint64_t> path;
    const CauseNode tree = velmora::causality::cause_tree(store, root, EXPLAIN_DEPTH, path);
    std::vector<const CauseNode*> open = {&tree};
    while (!open.empty()) {
      const CauseNode* node = open.back();
      open.pop_back();
      if (node->kind == CauseNode::Kind::Truncated) continue;
      if (const auto block = lookup.archive_block_of(node->seq)) read.insert(*block);
      if (node->record) records.emplace(node->seq, node->record);
      for (const CauseNode& child : node->children) open.push_back(&child);
    }
  }
  const auto find = [&](uint64_t seq) -> std::shared_ptr<const CausalRecord> {
    const auto it = records.find(seq);
    return it == records.end() ? nullptr : it->second;
  };
  double explain_seconds = 0.0, floor_seconds = 0.0;
  TreeSummary subject, floor;
  for (auto _ : state) {
    explain_seconds += velmora::bench::seconds_of([&] {
      std::vector<uint64_t> path;
      subject = summarise(velmora::causality::cause_tree(store, root, EXPLAIN_DEPTH, path));
    });
    state.PauseTiming();
    floor_seconds += velmora::bench::seconds_of([&] {
      for (size_t b : read) {
        const velmora::causality::ArchiveBlock& block = store.blocks()[b];
        auto bytes =
            velmora::causality::inflate_bytes(block.compressed, block.raw_len, block.raw_len);
        benchmark::DoNotOptimize(bytes);
      }
      floor = summarise(explain_with(find, root));
    });
    state.ResumeTiming();
  }
  if (subject.digest != floor.digest) state.SkipWithError("explain differs from its floor");
  velmora::bench::report_floor(state, explain_seconds, floor_seconds);
  state.counters["nodes"] = static_cast<double>(subject.nodes);
  state.counters["digest_low32"] = static_cast<double>(subject.digest & 0xFFFFFFFFu);
  state.counters["blocks_read"] = static_cast<double>(read.size());
}

// Causes taking turns between two blocks of records with 8,000-byte event names.
void BM_ExplainTwoBlocksInTurn(benchmark::State& state) {
  explain_against_block_floor(state, turn_taking_history(2, 8000));
}
BENCHMARK(BM_ExplainTwoBlocksInTurn)->Unit(benchmark::kMillisecond);

// Causes rotating over five blocks of records with 2,000-byte event names: more blocks than any
// small cache of inflated blocks would keep.
void BM_ExplainFiveBlocksInTurn(benchmark::State& state) {
  explain_against_block_floor(state, turn_taking_history(5, 2000));
}
BENCHMARK(BM_ExplainFiveBlocksInTurn)->Unit(benchmark::kMillisecond);

// Causes taking turns between two blocks of records with 16,000-byte event names.
void BM_ExplainLongRecordsInTurn(benchmark::State& state) {
  explain_against_block_floor(state, turn_taking_history(2, 16000));
}
BENCHMARK(BM_ExplainLongRecordsInTurn)->Unit(benchmark::kMillisecond);

}  // namespace
