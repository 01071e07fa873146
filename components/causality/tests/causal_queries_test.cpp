#include "causal_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "causal_store.h"
#include "causality_test_support.h"
#include "encoding/compact_codec.h"
#include "long_tests.h"
#include "record_lookup.h"

namespace velmora::causality {
namespace {

const SubjectRef QUERIED_ANT{SubjectKind::Ant, 7};

CausalRecordDraft draft_citing(uint64_t tick, std::vector<uint64_t> causes = {}) {
  CausalRecordDraft d;
  d.tick = tick;
  d.subject = QUERIED_ANT;
  d.causes = std::move(causes);
  d.confidence = 1.0f;
  d.outcome = CausalOutcome::TaskChanged;
  return d;
}

// Records 1, 2, ... whose causes are given in order.
CausalStore store_of(const std::vector<std::vector<uint64_t>>& causes) {
  CausalStore store;
  uint64_t tick = 0;
  for (const auto& c : causes) store.append(draft_citing(tick += 10, c));
  return store;
}

// The tree written as text: a record as its seq and its children in brackets, Missing as "?seq",
// Truncated as "~seq".
std::string shape(const CauseNode& node) {
  switch (node.kind) {
    case CauseNode::Kind::Missing:
      return "?" + std::to_string(node.seq);
    case CauseNode::Kind::Truncated:
      return "~" + std::to_string(node.seq);
    case CauseNode::Kind::Record:
      break;
  }
  std::string out = std::to_string(node.record->seq);
  if (node.children.empty()) return out;
  out += "[";
  for (size_t i = 0; i < node.children.size(); ++i) {
    if (i > 0) out += " ";
    out += shape(node.children[i]);
  }
  return out + "]";
}

std::string tree(const CausalStore& store, uint64_t seq, uint64_t depth = EXPLAIN_DEPTH) {
  std::vector<uint64_t> path;
  const CauseNode root = cause_tree(store, seq, depth, path);
  EXPECT_TRUE(path.empty());
  return shape(root);
}

TEST(CauseTree, ExpandsCausesUpToTheDepthAndStopsCycles) {
  const struct {
    const char* what;
    std::vector<std::vector<uint64_t>> causes;
    uint64_t root;
    uint64_t depth;
    std::string expected;
  } cases[] = {
      {"a chain of three", {{}, {1}, {2}}, 3, 6, "3[2[1]]"},
      {"its own cause", {{1}}, 1, 6, "1[~1]"},
      {"a cycle of two", {{2}, {1}}, 2, 6, "2[1[~2]]"},
      {"an unknown cause", {{}, {1, 40}}, 2, 6, "2[1 ?40]"},
      {"an unknown root", {{}}, 9, 6, "?9"},
      {"depth 0", {{}}, 1, 0, "~1"},
      {"depth 1", {{}, {1, 1}}, 2, 1, "2[~1 ~1]"},
      {"a chain of seven at depth 6",
       {{}, {1}, {2}, {3}, {4}, {5}, {6}},
       7,
       6,
       "7[6[5[4[3[2[~1]]]]]]"},
      {"reached by two branches, expanded in each", {{}, {1}, {1}, {2, 3}}, 4, 6, "4[2[1] 3[1]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tree(store_of(c.causes), c.root, c.depth), c.expected);
  }
}

size_t count_nodes(const CauseNode& node) {
  size_t n = 1;
  for (const CauseNode& child : node.children) n += count_nodes(child);
  return n;
}

// Each record cites the one before a hundred times: uncapped, a depth-6 tree of the newest would
// hold 100^5 records.
TEST(CauseTree, StopsAtTheNodeCap) {
  std::vector<std::vector<uint64_t>> causes = {{}};
  for (uint64_t seq = 2; seq <= 8; ++seq) causes.push_back(std::vector<uint64_t>(100, seq - 1));
  const CausalStore store = store_of(causes);
  std::vector<uint64_t> path;
  const CauseNode root = cause_tree(store, 8, EXPLAIN_DEPTH, path);
  EXPECT_EQ(count_nodes(root), MAX_CAUSE_TREE_NODES);

  // The node that used up the budget is the last in pre-order, and it is not expanded.
  const CauseNode* last = &root;
  while (!last->children.empty()) last = &last->children.back();
  EXPECT_EQ(last->kind, CauseNode::Kind::Truncated);
}

// The tree as explain built it before records were looked up in passes: each node's record found
// on its own through `lookup`, in pre-order, under the same depth, cycle and node cap rules.
CauseNode tree_by_node(RecordLookup& lookup, uint64_t seq, uint64_t depth,
                       std::vector<uint64_t>& path, size_t& budget) {
  CauseNode node;
  node.seq = seq;
  node.kind = CauseNode::Kind::Truncated;
  if (--budget == 0 || depth == 0) return node;
  if (std::find(path.begin(), path.end(), seq) != path.end()) return node;
  std::shared_ptr<const CausalRecord> record = lookup.find(seq);
  if (!record) {
    node.kind = CauseNode::Kind::Missing;
    return node;
  }
  node.kind = CauseNode::Kind::Record;
  node.record = std::move(record);
  path.push_back(seq);
  for (uint64_t cause : node.record->causes) {
    if (budget == 0) break;
    node.children.push_back(tree_by_node(lookup, cause, depth - 1, path, budget));
  }
  path.pop_back();
  return node;
}

CauseNode reference_tree(const CausalStore& store, uint64_t seq) {
  RecordLookup lookup(store);
  std::vector<uint64_t> path;
  size_t budget = MAX_CAUSE_TREE_NODES;
  return tree_by_node(lookup, seq, EXPLAIN_DEPTH, path, budget);
}

// Where two trees first differ, in pre-order, or empty when they are equal, records included.
std::string first_difference(const CauseNode& a, const CauseNode& b, const std::string& at) {
  const bool same_record = a.record && b.record ? *a.record == *b.record : a.record == b.record;
  if (a.kind != b.kind || a.seq != b.seq || !same_record) return "node " + at;
  if (a.children.size() != b.children.size()) return "children of " + at;
  for (size_t i = 0; i < a.children.size(); ++i) {
    std::string d = first_difference(a.children[i], b.children[i], at + "." + std::to_string(i));
    if (!d.empty()) return d;
  }
  return {};
}

// Seqs of a history whose records lie in the same archive block whether the history was
// appended (blocks of 4,096 and of 1 in turn) or restored (blocks of 4,096): 3,800 seqs of block
// `region` of either cut, from `offset` on.
uint64_t in_region(uint64_t region, uint64_t offset) { return 200 + region * 4097 + offset % 3800; }

// A history whose newest record, seq `count`, cites `root_causes` and whose other records cite
// `causes_of(seq)`; event names of `name_bytes` bytes. Records of `regions` regions are archived
// however the history is made.
struct CitingHistory {
  uint64_t regions;
  size_t name_bytes;
  std::vector<uint64_t> root_causes;
  std::function<std::vector<uint64_t>(uint64_t)> causes_of;

  uint64_t count() const { return (regions + 2) * 4096 + 1; }

  CausalStore appended() const {
    CausalStore store;
    const std::string name(name_bytes, 'e');
    for (uint64_t seq = 1; seq <= count(); ++seq) {
      CausalRecordDraft d = draft_citing(seq, seq == count() ? root_causes : causes_of(seq));
      d.event_name = name;
      store.append(std::move(d));
    }
    return store;
  }
};

// The same history three ways: appended; restored from its saved form; and restored with the
// records of regions 0 and 1 exchanged pairwise, so that the kept records are out of order.
std::vector<std::pair<std::string, CausalStore>> three_ways(const CitingHistory& history) {
  std::vector<std::pair<std::string, CausalStore>> out;
  CausalStore appended = history.appended();
  auto saved = decode_causal_store(encode_causal_store(appended));
  EXPECT_TRUE(saved);
  std::vector<CausalRecord> records = test::all_records(appended);
  for (uint64_t offset = 0; offset < 3800; offset += 7) {
    std::swap(records[in_region(0, offset) - 1], records[in_region(1, offset) - 1]);
  }
  CausalStore disordered = test::restored_store(records, history.count() + 1);
  EXPECT_FALSE(RecordLookup(disordered).ascending(LookupSource::Kept));
  out.emplace_back("appended", std::move(appended));
  out.emplace_back("restored", std::move(*saved));
  out.emplace_back("restored out of order", std::move(disordered));
  return out;
}

// `count` seqs taking turns over `regions` regions, each region's seqs ascending from `offset`.
std::vector<uint64_t> rotating(uint64_t count, uint64_t regions, uint64_t offset = 0) {
  std::vector<uint64_t> seqs;
  for (uint64_t i = 0; i < count; ++i) seqs.push_back(in_region(i % regions, offset + i / regions));
  return seqs;
}

// Causes that take turns between archive blocks, at the root and below it, make every node of
// a tree built one lookup at a time read another block than the node before.
TEST(CauseTree, AgreesWithTheLookupOfEachNode) {
  const auto none = [](uint64_t) { return std::vector<uint64_t>{}; };
  const auto previous = [](uint64_t seq) { return std::vector<uint64_t>{seq - 1}; };
  // Each record cites the record as far into the next region, and the one before it: every
  // level of the tree changes blocks, and its first branches reach the node cap.
  const auto next_region = [](uint64_t seq) { return std::vector<uint64_t>{seq + 4097, seq - 1}; };
  // A record and the one as far into the next region cite each other, and a seq none has.
  const auto cycle = [](uint64_t seq) {
    return std::vector<uint64_t>{seq % 2 == 0 ? seq + 4097 : seq - 4097, 99'999'999};
  };
  // Every record cites 60 records of one of three regions: the node cap is reached a level down.
  const auto spread = [](uint64_t seq) {
    std::vector<uint64_t> seqs;
    for (uint64_t i = 0; i < 60; ++i) seqs.push_back(in_region(seq % 3, seq % 1000 + i));
    return seqs;
  };

  std::vector<uint64_t> with_missing = rotating(300, 2);
  with_missing.insert(with_missing.begin() + 150, {0, 99'999'999, 3'000'000});

  const struct {
    const char* what;
    CitingHistory history;
  } cases[] = {
      {"two blocks in turn, each cause a chain", {2, 8, rotating(4095, 2), previous}},
      {"five blocks in turn at every level", {4, 8, rotating(4095, 5), next_region}},
      {"long records in two blocks", {2, 500, rotating(40, 2), none}},
      {"long records in five blocks, chains", {5, 400, rotating(50, 5), previous}},
      {"cycles across blocks, missing seqs", {2, 8, with_missing, cycle}},
      {"the node cap a level down", {3, 8, rotating(20, 3), spread}},
  };
  for (const auto& c : cases) {
    const uint64_t root_seq = c.history.count();
    for (const auto& [how, store] : three_ways(c.history)) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << how);
      std::vector<uint64_t> path;
      const CauseNode root = cause_tree(store, root_seq, EXPLAIN_DEPTH, path);
      EXPECT_EQ(first_difference(root, reference_tree(store, root_seq), "root"), "");
      EXPECT_TRUE(path.empty());
    }
  }
}

// However a tree's causes take turns between blocks, each pass over it inflates a block at most
// once, where one lookup per node would inflate one for nearly every node; and a lookup that may
// keep the blocks it inflates inflates each once for the whole tree.
TEST(CauseTree, InflatesEachBlockAtMostOncePerPass) {
  const auto none = [](uint64_t) { return std::vector<uint64_t>{}; };
  const auto next_region = [](uint64_t seq) { return std::vector<uint64_t>{seq + 4097}; };
  // A record of region 0 cites the next one along in region 1 and the other way round, so that
  // each level of the tree reads the other block.
  const auto back_and_forth = [](uint64_t seq) {
    return std::vector<uint64_t>{seq < in_region(1, 0) ? seq + 4098 : seq - 4096};
  };
  const struct {
    const char* what;
    CitingHistory history;
    size_t nodes;
  } cases[] = {
      {"two blocks in turn", {2, 8, rotating(4095, 2), none}, MAX_CAUSE_TREE_NODES},
      {"five blocks in turn", {4, 8, rotating(4095, 5), none}, MAX_CAUSE_TREE_NODES},
      {"two blocks in turn, each cause a chain across blocks",
       {2, 8, rotating(4095, 2), next_region},
       MAX_CAUSE_TREE_NODES},
      // The root and 40 chains of five records and the truncated sixth, one level per pass.
      {"two blocks in turn at every level", {2, 8, rotating(40, 2), back_and_forth}, 241},
  };
  for (const auto& c : cases) {
    for (const auto& [how, store] : three_ways(c.history)) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << how);
      const struct {
        size_t inflated_bytes;
        uint64_t most_inflations;
      } lookups[] = {
          {0, EXPLAIN_DEPTH * store.blocks().size()},
          {RecordLookup::DEFAULT_INFLATED_BYTES, store.blocks().size()},
      };
      for (const auto& l : lookups) {
        // An out-of-order source is indexed first, inflating every block once.
        RecordLookup lookup(store, l.inflated_bytes);
        const uint64_t indexing = lookup.archive_inflations();
        std::vector<uint64_t> path;
        const CauseNode root = cause_tree_with(lookup, c.history.count(), EXPLAIN_DEPTH, path);
        EXPECT_EQ(count_nodes(root), c.nodes);
        EXPECT_LE(lookup.archive_inflations() - indexing, l.most_inflations);
      }
    }
  }
}

TEST(LatestForSubject, FindsTheNewestMatchingRecord) {
  CausalStore store;
  CausalRecordDraft about_ant = draft_citing(100);
  store.append(about_ant);  // 1
  CausalRecordDraft related = draft_citing(200);
  related.subject = {SubjectKind::Tile, 3};
  related.related = {QUERIED_ANT};
  store.append(related);  // 2
  CausalRecordDraft backend = draft_citing(300);
  backend.source = RecordSource::Backend;
  backend.outcome = CausalOutcome::BackendOperation;
  store.append(backend);  // 3
  CausalRecordDraft frame_sample = draft_citing(400);
  frame_sample.outcome = CausalOutcome::FrameSample;
  frame_sample.tier = RecordTier::Frame;
  store.append(frame_sample);  // 4
  CausalRecordDraft other = draft_citing(500);
  other.subject = {SubjectKind::Ant, 8};
  store.append(other);  // 5

  const struct {
    const char* what;
    WhyQuery query;
    std::optional<uint64_t> seq;
  } cases[] = {
      {"any outcome passes over the backend and sample records",
       {QUERIED_ANT, 1000, std::nullopt},
       2},
      {"a record naming the subject only as related", {QUERIED_ANT, 250, std::nullopt}, 2},
      {"asked for backend operations", {QUERIED_ANT, 1000, CausalOutcome::BackendOperation}, 3},
      {"asked for frame samples", {QUERIED_ANT, 1000, CausalOutcome::FrameSample}, 4},
      {"at the tick of the first", {QUERIED_ANT, 100, std::nullopt}, 1},
      {"before every record", {QUERIED_ANT, 99, std::nullopt}, std::nullopt},
      {"an outcome no record has", {QUERIED_ANT, 1000, CausalOutcome::Injury}, std::nullopt},
      {"a subject never named", {{SubjectKind::Ant, 9}, 1000, std::nullopt}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = test::why_answer(store, c.query);
    EXPECT_EQ(found ? std::optional<uint64_t>(found->seq) : std::nullopt, c.seq);
  }
}

// A store read from a saved form holding the `count` records `record_at` writes, with these
// counters: the stores a crafted save holds, built without holding their records decoded.
template <class RecordAt>
CausalStore restored_from(uint64_t count, uint64_t next_seq, RecordAt record_at,
                          uint64_t frame_capacity = DEFAULT_FRAME_CAPACITY) {
  sim::CompactWriter w;
  for (uint64_t v :
       {DEFAULT_DIAGNOSTIC_CAPACITY, frame_capacity, uint64_t{0}, uint64_t{0}, next_seq}) {
    w.write_unsigned(v);
  }
  w.write_length(count);
  for (uint64_t i = 0; i < count; ++i) sim::compact_write(w, record_at(i));
  auto store = decode_causal_store(std::move(w).take());
  EXPECT_TRUE(store);
  return store ? std::move(*store) : CausalStore();
}

CausalRecord tiny_record(uint64_t seq) {
  CausalRecord r;
  r.seq = seq;
  r.tick = 1;
  r.subject = QUERIED_ANT;
  r.outcome = CausalOutcome::TaskChanged;
  r.confidence = 1.0f;
  return r;
}

constexpr uint64_t ANY_TICK = UINT64_MAX;

std::string describe(const WhyQuery& q) {
  return std::to_string(static_cast<int>(q.subject.kind)) + ":" + std::to_string(q.subject.id) +
         " at " + std::to_string(q.at_tick) + " outcome " +
         (q.outcome ? std::to_string(static_cast<int>(*q.outcome)) : std::string("any"));
}

// Millions of identical records, as a save of a few hundred kilobytes can hold, in seq order or
// with their seqs taking turns: a why that no record can answer, for whatever reason, passes every
// archive block without inflating it, and every answer is the walk's.
TEST(LatestForSubject, PassesOverBlocksOfTinyRecordsThatCannotAnswer) {
  const uint64_t count = velmora::test::long_test_size<uint64_t>(1'000'000, 40'000);
  const CausalRecord same = tiny_record(1);
  const CausalRecord turns[] = {tiny_record(2), tiny_record(1)};
  const struct {
    const char* what;
    CausalStore store;
  } stores[] = {
      {"identical", restored_from(count, 2, [&](uint64_t) -> const CausalRecord& { return same; })},
      {"seqs taking turns",
       restored_from(count, 3, [&](uint64_t i) -> const CausalRecord& { return turns[i % 2]; })},
  };
  const struct {
    const char* what;
    WhyQuery query;
    bool answered;
  } cases[] = {
      {"the named ant", {QUERIED_ANT, ANY_TICK, std::nullopt}, true},
      {"the named ant's outcome", {QUERIED_ANT, 1, CausalOutcome::TaskChanged}, true},
      {"an ant no record names", {{SubjectKind::Ant, 8}, ANY_TICK, std::nullopt}, false},
      {"a tile", {test::tile_subject(5, 7), ANY_TICK, std::nullopt}, false},
      {"an outcome no record has", {QUERIED_ANT, ANY_TICK, CausalOutcome::Death}, false},
      {"before every record", {QUERIED_ANT, 0, std::nullopt}, false},
  };
  for (const auto& st : stores) {
    ASSERT_GT(st.store.blocks().size(), 1u);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << st.what << ", " << c.what);
      const WhyAnswer answer = latest_for_subject(st.store, c.query);
      EXPECT_EQ(answer.record() != nullptr, c.answered);
      EXPECT_EQ(answer.archive_inflations(), 0u);
      if (answer.record() != nullptr) {
        // Read in place: the newest kept record itself, not a copy of it.
        EXPECT_EQ(answer.record(), &st.store.durable().back());
      }
      EXPECT_EQ(test::why_answer(st.store, c.query), latest_for_subject_by_walk(st.store, c.query));
    }
  }
}

// A frame ring of millions of tiny records, as a save can ask for: a why that no record can
// answer passes the ring's runs by their summaries, and every answer, one deep inside the ring
// among them, is the walk's.
TEST(LatestForSubject, AgreesWithTheWalkOverAHugeRing) {
  const uint64_t count = velmora::test::long_test_size<uint64_t>(1'000'000, 40'000);
  const auto frame_record = [](uint64_t seq) {
    CausalRecord r = tiny_record(seq);
    r.tier = RecordTier::Frame;
    return r;
  };
  const CausalRecord same = frame_record(1);
  const CausalRecord turns[] = {frame_record(2), frame_record(1)};
  // One record a third of the way in about another ant and a tile, at a later tick.
  CausalRecord deep = frame_record(3);
  deep.subject = {SubjectKind::Ant, 8};
  deep.related = {test::tile_subject(5, 7)};
  deep.tick = 9;
  const struct {
    const char* what;
    CausalStore store;
  } stores[] = {
      {"identical", restored_from(
                        count, 2, [&](uint64_t) -> const CausalRecord& { return same; }, count)},
      {"seqs taking turns",
       restored_from(
           count, 3, [&](uint64_t i) -> const CausalRecord& { return turns[i % 2]; }, count)},
      {"one record deep inside",
       restored_from(
           count, 4,
           [&](uint64_t i) -> const CausalRecord& { return i == count / 3 ? deep : turns[i % 2]; },
           count)},
  };
  const WhyQuery queries[] = {
      {QUERIED_ANT, ANY_TICK, std::nullopt},
      {QUERIED_ANT, 1, CausalOutcome::TaskChanged},
      {{SubjectKind::Ant, 8}, ANY_TICK, std::nullopt},
      {{SubjectKind::Ant, 8}, 8, std::nullopt},
      {test::tile_subject(5, 7), ANY_TICK, CausalOutcome::TaskChanged},
      {test::tile_subject(5, 8), ANY_TICK, std::nullopt},
      {QUERIED_ANT, ANY_TICK, CausalOutcome::Death},
      {QUERIED_ANT, 0, std::nullopt},
  };
  for (const auto& st : stores) {
    ASSERT_EQ(st.store.frame().size(), count);
    for (const WhyQuery& query : queries) {
      SCOPED_TRACE(testing::Message() << st.what << ", " << describe(query));
      EXPECT_EQ(test::why_answer(st.store, query), latest_for_subject_by_walk(st.store, query));
    }
  }
}

// Seeded stores whose ring records name subjects by stretches of the input, with seqs out of
// order between the rings and the kept records, rings trimmed so that their oldest run has lost
// records, and records appended after the restore that push and drop ring records: passing over
// a run must leave the order in which every other record is met as it was, so each answer is
// the walk's.
TEST(LatestForSubject, AgreesWithTheWalkOverRingRuns) {
  constexpr uint64_t STRETCHES = 6;
  constexpr uint64_t STRETCH = 3000;
  const CausalOutcome outcomes[] = {CausalOutcome::TaskChanged, CausalOutcome::Injury,
                                    CausalOutcome::FrameSample};
  const uint64_t rounds = velmora::test::long_test_size<uint64_t>(3, 1);
  for (uint64_t round = 0; round < rounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::mt19937_64 rng(0x71a9 + round);
    // Each stretch takes a range of seqs in an order of its own, shuffled within it or not, so
    // that a ring's older records may have greater seqs than the records after them.
    std::vector<uint64_t> range_of(STRETCHES);
    for (uint64_t s = 0; s < STRETCHES; ++s) range_of[s] = s;
    std::shuffle(range_of.begin(), range_of.end(), rng);
    std::vector<uint64_t> seqs(STRETCHES * STRETCH);
    for (uint64_t i = 0; i < seqs.size(); ++i) {
      seqs[i] = range_of[i / STRETCH] * STRETCH + i % STRETCH + 1;
    }
    for (uint64_t at = 0; at < seqs.size(); at += STRETCH) {
      if (rng() % 2 == 0) {
        std::shuffle(seqs.begin() + static_cast<std::ptrdiff_t>(at),
                     seqs.begin() + static_cast<std::ptrdiff_t>(at + STRETCH), rng);
      }
    }
    std::vector<CausalRecord> records;
    for (uint64_t i = 0; i < seqs.size(); ++i) {
      const uint64_t stretch = i / STRETCH;
      CausalRecord r = tiny_record(seqs[i]);
      const uint64_t draw = rng() % 10;
      r.tier = draw < 2   ? RecordTier::Durable
               : draw < 5 ? RecordTier::Diagnostic
                          : RecordTier::Frame;
      r.tick = stretch * 1000 + rng() % 1000;
      r.subject = {SubjectKind::Ant, 100 * stretch + rng() % 4};
      if (rng() % 3 == 0) r.related = {test::tile_subject(stretch, rng() % 2)};
      r.outcome = outcomes[rng() % 3];
      if (stretch == 4 && rng() % 50 == 0) r.outcome = CausalOutcome::Death;
      if (rng() % 7 == 0) r.source = RecordSource::Backend;
      records.push_back(std::move(r));
    }
    const uint64_t next_seq = seqs.size() + 1;
    CausalStore restored = test::restored_store(records, next_seq, 4000, 5000);
    CausalStore appended = restored;
    for (uint64_t i = 0; i < 3000; ++i) {
      CausalRecordDraft d = draft_citing(7000 + i);
      d.subject = {SubjectKind::Ant, 600 + rng() % 4};
      d.tier = rng() % 2 == 0 ? RecordTier::Diagnostic : RecordTier::Frame;
      d.outcome = outcomes[rng() % 3];
      appended.append(d);
    }
    std::vector<SubjectRef> subjects = {{SubjectKind::Ant, 999}, test::tile_subject(9, 9)};
    for (uint64_t stretch = 0; stretch <= STRETCHES; ++stretch) {
      subjects.push_back({SubjectKind::Ant, 100 * stretch + rng() % 4});
      subjects.push_back(test::tile_subject(stretch, rng() % 2));
    }
    const std::optional<CausalOutcome> filters[] = {
        std::nullopt, CausalOutcome::Death, CausalOutcome::Injury, CausalOutcome::FrameSample};
    const uint64_t ticks[] = {0, 2500, 4200, ANY_TICK};
    for (const auto& [how, store] : {std::pair{"restored", &restored}, {"appended", &appended}}) {
      ASSERT_EQ(store->frame().size(), 5000u);
      for (const SubjectRef& subject : subjects) {
        for (const auto& filter : filters) {
          for (uint64_t tick : ticks) {
            const WhyQuery query{subject, tick, filter};
            SCOPED_TRACE(testing::Message() << how << ", " << describe(query));
            EXPECT_EQ(test::why_answer(*store, query), latest_for_subject_by_walk(*store, query));
          }
        }
      }
    }
  }
}

// Seeded stores whose archive blocks each name subjects of their own, their seqs shuffled within
// a block and the blocks' seq ranges out of order, with ring records whose seqs fall among them:
// passing over a block must leave the order in which every other record is met as it was, so each
// answer is the walk's.
TEST(LatestForSubject, AgreesWithTheWalkOverBlocksOutOfOrder) {
  constexpr uint64_t BLOCK = ARCHIVE_BLOCK_RECORDS;
  constexpr uint64_t REGIONS = 5;  // four archived, one kept
  const CausalOutcome outcomes[] = {CausalOutcome::TaskChanged, CausalOutcome::Injury,
                                    CausalOutcome::Diagnostic};
  const uint64_t rounds = velmora::test::long_test_size<uint64_t>(4, 1);
  for (uint64_t round = 0; round < rounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::mt19937_64 rng(0x3e11 + round);
    // The seq range each region takes, in an order of its own.
    std::vector<uint64_t> range_of = {3, 0, 4, 1, 2};
    std::shuffle(range_of.begin(), range_of.end(), rng);
    std::vector<CausalRecord> records;
    for (uint64_t region = 0; region < REGIONS; ++region) {
      std::vector<uint64_t> seqs(BLOCK);
      for (uint64_t i = 0; i < BLOCK; ++i) seqs[i] = 1 + range_of[region] * BLOCK * 2 + 2 * i;
      if (rng() % 2 == 0) std::shuffle(seqs.begin(), seqs.end(), rng);
      for (uint64_t i = 0; i < BLOCK; ++i) {
        CausalRecord r = tiny_record(seqs[i]);
        r.tick = region * 1000 + rng() % 1000;
        r.subject = {SubjectKind::Ant, 100 * region + rng() % 4};
        if (rng() % 3 == 0) r.related = {test::tile_subject(region, rng() % 2)};
        r.outcome = outcomes[rng() % 3];
        // Death in one region only, so that its outcome rules out the others.
        if (region == 2 && rng() % 50 == 0) r.outcome = CausalOutcome::Death;
        if (rng() % 7 == 0) r.source = RecordSource::Backend;
        records.push_back(std::move(r));
        // Ring records, their even seqs among the kept ones', naming the same subjects.
        if (rng() % 16 == 0) {
          CausalRecord ring = tiny_record(2 * (rng() % (REGIONS * BLOCK)) + 2);
          ring.tier = rng() % 2 == 0 ? RecordTier::Diagnostic : RecordTier::Frame;
          ring.subject = {SubjectKind::Ant, 100 * (rng() % REGIONS) + rng() % 4};
          ring.tick = rng() % (REGIONS * 1000);
          ring.outcome = outcomes[rng() % 3];
          records.push_back(std::move(ring));
        }
      }
    }
    const CausalStore store = test::restored_store(records, REGIONS * BLOCK * 2 + 1);
    ASSERT_EQ(store.blocks().size(), REGIONS - 1);

    std::vector<SubjectRef> subjects = {{SubjectKind::Ant, 999}, test::tile_subject(9, 9)};
    for (uint64_t region = 0; region < REGIONS; ++region) {
      subjects.push_back({SubjectKind::Ant, 100 * region + rng() % 4});
      subjects.push_back(test::tile_subject(region, rng() % 2));
    }
    const std::optional<CausalOutcome> filters[] = {
        std::nullopt, CausalOutcome::Death, CausalOutcome::Injury, CausalOutcome::Diagnostic};
    const uint64_t ticks[] = {0, 1500, 3200, ANY_TICK};
    for (const SubjectRef& subject : subjects) {
      for (const auto& filter : filters) {
        for (uint64_t tick : ticks) {
          const WhyQuery query{subject, tick, filter};
          SCOPED_TRACE(describe(query));
          EXPECT_EQ(test::why_answer(store, query), latest_for_subject_by_walk(store, query));
        }
      }
    }
  }
}

// Blocks made by compaction carry summaries too: on an appended history whose causes take turns
// between blocks, each why agrees with the walk, and a subject no record names costs no block.
TEST(LatestForSubject, AgreesWithTheWalkOnAppendedAndRestoredHistories) {
  const auto none = [](uint64_t) { return std::vector<uint64_t>{}; };
  const CitingHistory history{3, 8, rotating(4095, 3), none};
  const struct {
    const char* what;
    WhyQuery query;
  } cases[] = {
      {"the queried ant", {QUERIED_ANT, ANY_TICK, std::nullopt}},
      {"its early records", {QUERIED_ANT, 5000, std::nullopt}},
      {"an outcome it has", {QUERIED_ANT, ANY_TICK, CausalOutcome::TaskChanged}},
      {"an outcome it lacks", {QUERIED_ANT, ANY_TICK, CausalOutcome::Death}},
      {"an ant no record names", {{SubjectKind::Ant, 8}, ANY_TICK, std::nullopt}},
      {"a tile no record names", {test::tile_subject(1, 1), ANY_TICK, std::nullopt}},
  };
  for (const auto& [how, store] : three_ways(history)) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << how << ", " << c.what);
      EXPECT_EQ(test::why_answer(store, c.query), latest_for_subject_by_walk(store, c.query));
    }
    const WhyAnswer unnamed = latest_for_subject(store, {{SubjectKind::Ant, 8}, ANY_TICK, {}});
    EXPECT_EQ(unnamed.archive_inflations(), 0u);
  }
}

// Explain reads a kept durable record in place: a tree of a long record holds no copy of it.
TEST(CauseTree, ReadsKeptRecordsInPlace) {
  const CausalStore store = store_of({{}, {1}});
  std::vector<uint64_t> path;
  const CauseNode root = cause_tree(store, 2, EXPLAIN_DEPTH, path);
  ASSERT_EQ(root.kind, CauseNode::Kind::Record);
  EXPECT_EQ(root.record.get(), &store.durable()[1]);
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].record.get(), &store.durable()[0]);
}

}  // namespace
}  // namespace velmora::causality
