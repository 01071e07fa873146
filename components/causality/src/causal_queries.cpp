#include <algorithm>

#include "causal_store.h"
#include "record_lookup.h"

namespace velmora::causality {

bool passes_outcome_filter(const CausalRecord& record, std::optional<CausalOutcome> filter) {
  if (filter) return record.outcome == *filter;
  const auto source = static_cast<uint8_t>(record.source);
  const bool bookkeeping_source = source >= 2 && source <= 5;
  const bool bookkeeping_outcome =
      record.outcome >= CausalOutcome::UiTransition && record.outcome <= CausalOutcome::FrameSample;
  return !bookkeeping_source && !bookkeeping_outcome;
}

std::optional<CausalRecord> CausalStore::latest_for_subject(const WhyQuery& query) const {
  CausalRecordIter it = iter();
  while (const CausalRecord* r = it.next_back()) {
    const bool names =
        r->subject == query.subject ||
        std::find(r->related.begin(), r->related.end(), query.subject) != r->related.end();
    if (names && r->tick <= query.at_tick && passes_outcome_filter(*r, query.outcome)) {
      return r->clone();
    }
  }
  return std::nullopt;
}

CauseNode CausalStore::cause_tree(uint64_t seq, uint64_t depth, std::vector<uint64_t>& path) const {
  size_t budget = MAX_CAUSE_TREE_NODES;
  // One lookup for the whole tree: it indexes an out-of-order source once, and its cache keeps
  // the last inflated archive block for the next node, which often lies in the same block.
  RecordLookup lookup(*this);
  return cause_subtree(seq, depth, path, budget, lookup);
}

CauseNode CausalStore::cause_subtree(uint64_t seq, uint64_t depth, std::vector<uint64_t>& path,
                                     size_t& budget, RecordLookup& lookup) const {
  CauseNode node;
  node.seq = seq;
  node.kind = CauseNode::Kind::Truncated;
  // Callers make a node only while the budget lasts; the one that uses it up stays unexpanded.
  if (--budget == 0) return node;
  // Depth before the path, so a cycle that meets the depth limit reads as the limit.
  if (depth == 0) return node;
  if (std::find(path.begin(), path.end(), seq) != path.end()) return node;
  std::optional<CausalRecord> record = lookup.find(seq);
  if (!record) {
    node.kind = CauseNode::Kind::Missing;
    return node;
  }
  node.kind = CauseNode::Kind::Record;
  node.record = std::move(*record);
  path.push_back(seq);
  for (uint64_t cause : node.record.causes) {
    if (budget == 0) break;
    node.children.push_back(cause_subtree(cause, depth - 1, path, budget, lookup));
  }
  path.pop_back();
  return node;
}

}  // namespace velmora::causality
