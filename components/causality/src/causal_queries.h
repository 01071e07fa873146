#pragma once
// The two questions the terminal asks of a colony's history: the newest record about a subject
// (why), and a record with the records that caused it, recursively (explain).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "causal_record.h"
#include "causal_store.h"
#include "record_lookup.h"
#include "why_query.h"

namespace velmora::causality {

// How deep explain expands a record's causes: the root and five levels below it.
inline constexpr uint64_t EXPLAIN_DEPTH = 6;
// A tree is cut off at this many nodes. Restored records come from outside and their causes
// lists have no bound, so a crafted save could otherwise make one tree of depth 6 hold billions
// of nodes; no real history comes near the cap.
inline constexpr size_t MAX_CAUSE_TREE_NODES = 4096;

struct CauseNode {
  enum class Kind : uint8_t {
    Record,     // an expanded record
    Missing,    // no record of the store has this seq
    Truncated,  // not expanded: the depth limit, a cycle, or the node cap
  };
  Kind kind = Kind::Missing;
  uint64_t seq = 0;
  // A Record node's record, shared by every node of the tree that reaches it: a crafted history
  // can cite one large record thousands of times. A record the store keeps decoded (a durable
  // one not yet archived) is not copied: the pointer then owns nothing and is valid only while
  // the store is unchanged.
  std::shared_ptr<const CausalRecord> record;
  std::vector<CauseNode> children;  // a Record node's causes, in the order of its causes list
};

// The answer to a why: the newest record that names the query's subject (as its subject or among
// its related), lies at or before its tick and passes its outcome filter, or none. Read in place:
// a durable record where the store keeps it, an archived or ring one decoded into the answer's
// own read of the store, nothing else of the store decoded but the leading fields of the records
// it passes over. The record is valid while the answer lives and the store is unchanged, so the
// answer is neither copied nor moved.
class WhyAnswer {
 public:
  WhyAnswer(const CausalStore& store, const WhyQuery& query);
  WhyAnswer(const WhyAnswer&) = delete;
  WhyAnswer& operator=(const WhyAnswer&) = delete;

  const CausalRecord* record() const { return record_; }
  // How many times the answer's read inflated an archive block.
  uint64_t archive_inflations() const { return reader_.archive_inflations(); }

 private:
  CausalRecordIter reader_;
  const CausalRecord* record_ = nullptr;
};

inline WhyAnswer latest_for_subject(const CausalStore& store, const WhyQuery& query) {
  return WhyAnswer(store, query);
}

// The same answer, copied, found by a plain read of the store from its newest record that
// decodes every record it meets: the reference the answer must agree with.
std::optional<CausalRecord> latest_for_subject_by_walk(const CausalStore& store,
                                                       const WhyQuery& query);

// The record `seq` with its causes expanded `depth` levels down: a seq no record has is Missing;
// depth 0, a seq already on `path` (the seqs from the root down, pushed and popped again around
// each record's children) and the node at the cap of MAX_CAUSE_TREE_NODES are Truncated, and
// nothing is added after the cap. A record reached by two branches is expanded in each.
CauseNode cause_tree(const CausalStore& store, uint64_t seq, uint64_t depth,
                     std::vector<uint64_t>& path);

// The same tree with every record found through `lookup`, a lookup of the store: a test reads
// the lookup's inflations afterwards.
CauseNode cause_tree_with(RecordLookup& lookup, uint64_t seq, uint64_t depth,
                          std::vector<uint64_t>& path);

}  // namespace velmora::causality
