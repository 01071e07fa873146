#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "causal_store.h"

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
  std::string out = std::to_string(node.record.seq);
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
  const CauseNode root = store.cause_tree(seq, depth, path);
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
  const CauseNode root = store.cause_tree(8, EXPLAIN_DEPTH, path);
  EXPECT_EQ(count_nodes(root), MAX_CAUSE_TREE_NODES);

  // The node that used up the budget is the last in pre-order, and it is not expanded.
  const CauseNode* last = &root;
  while (!last->children.empty()) last = &last->children.back();
  EXPECT_EQ(last->kind, CauseNode::Kind::Truncated);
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
    const auto found = store.latest_for_subject(c.query);
    EXPECT_EQ(found ? std::optional<uint64_t>(found->seq) : std::nullopt, c.seq);
  }
}

}  // namespace
}  // namespace velmora::causality
