#include "causal_queries.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmora::causality {

namespace {

// A record looked up for a tree; null when no record has the seq.
struct FoundRecord {
  uint64_t seq;
  std::shared_ptr<const CausalRecord> record;
};

// One pass of the tree's rules (the depth, cycles along the path, the node cap counted in
// pre-order) over the records looked up so far, `found`, sorted by seq. A node that needs a record
// not yet looked up stands as an unexpanded leaf, and its seq is noted as pending.
class TreePass {
 public:
  TreePass(const std::vector<FoundRecord>& found, std::vector<uint64_t>& path)
      : found_(found), path_(path) {}

  CauseNode grow(uint64_t seq, uint64_t depth) {
    CauseNode node;
    node.seq = seq;
    node.kind = CauseNode::Kind::Truncated;
    // Callers make a node only while the budget lasts; the one that uses it up stays unexpanded.
    if (--budget_ == 0) return node;
    // Depth before the path, so a cycle that meets the depth limit reads as the limit.
    if (depth == 0) return node;
    if (std::find(path_.begin(), path_.end(), seq) != path_.end()) return node;
    const auto it = std::lower_bound(found_.begin(), found_.end(), seq,
                                     [](const FoundRecord& f, uint64_t s) { return f.seq < s; });
    if (it == found_.end() || it->seq != seq) {
      pending_.push_back(seq);
      return node;
    }
    if (!it->record) {
      node.kind = CauseNode::Kind::Missing;
      return node;
    }
    node.kind = CauseNode::Kind::Record;
    node.record = it->record;
    path_.push_back(seq);
    for (uint64_t cause : node.record->causes) {
      if (budget_ == 0) break;
      node.children.push_back(grow(cause, depth - 1));
    }
    path_.pop_back();
    return node;
  }

  std::vector<uint64_t> take_pending() && { return std::move(pending_); }

 private:
  const std::vector<FoundRecord>& found_;
  std::vector<uint64_t>& path_;
  size_t budget_ = MAX_CAUSE_TREE_NODES;
  std::vector<uint64_t> pending_;
};

}  // namespace

WhyAnswer::WhyAnswer(const CausalStore& store, const WhyQuery& query) : reader_(store.iter()) {
  // The read passes over the ring and archived records that cannot answer by their leading
  // fields; a durable record it yields in place is judged here.
  while (const CausalRecord* r = reader_.next_back_for(query)) {
    if (may_answer(*r, query)) {
      record_ = r;
      return;
    }
  }
}

std::optional<CausalRecord> latest_for_subject_by_walk(const CausalStore& store,
                                                       const WhyQuery& query) {
  CausalRecordIter it = store.iter();
  while (const CausalRecord* r = it.next_back()) {
    if (may_answer(*r, query)) return r->clone();
  }
  return std::nullopt;
}

CauseNode cause_tree(const CausalStore& store, uint64_t seq, uint64_t depth,
                     std::vector<uint64_t>& path) {
  RecordLookup lookup(store);
  return cause_tree_with(lookup, seq, depth, path);
}

CauseNode cause_tree_with(RecordLookup& lookup, uint64_t seq, uint64_t depth,
                          std::vector<uint64_t>& path) {
  // The tree is grown in passes over the records looked up so far, each pass looking up together
  // the seqs the last one reached but had no record for. Looked up one node at a time, causes that
  // alternate between archive blocks would inflate a whole block for every node.
  //
  // A pass in which some nodes stand as leaves uses no more of the budget before any node than
  // the whole tree does, so it reaches every node of the whole tree whose ancestors all have
  // their records. The seqs a pass waits on therefore lie one level further down each pass: at
  // most `depth` passes look records up, each at most MAX_CAUSE_TREE_NODES of them, and the pass
  // that waits on none is the tree. Each record looked up is held once, shared by the nodes that
  // reach it, so a tree holds no more records than its passes looked up.
  std::vector<FoundRecord> found;
  for (;;) {
    TreePass pass(found, path);
    CauseNode root = pass.grow(seq, depth);
    std::vector<uint64_t> pending = std::move(pass).take_pending();
    if (pending.empty()) return root;
    std::sort(pending.begin(), pending.end());
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    std::vector<std::shared_ptr<const CausalRecord>> records = lookup.find_each(pending);
    const auto looked_up = static_cast<std::ptrdiff_t>(found.size());
    for (size_t i = 0; i < pending.size(); ++i)
      found.push_back({pending[i], std::move(records[i])});
    // Seqs are distinct across passes: a pass waits only on seqs no pass has looked up.
    std::inplace_merge(found.begin(), found.begin() + looked_up, found.end(),
                       [](const FoundRecord& a, const FoundRecord& b) { return a.seq < b.seq; });
  }
}

}  // namespace velmora::causality
