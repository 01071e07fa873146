#pragma once
// The two questions the terminal asks of a colony's history: the newest record about a subject
// (why), and a record with the records that caused it, recursively (explain).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "causal_record.h"

namespace velmora::causality {

struct WhyQuery {
  SubjectRef subject;
  uint64_t at_tick = 0;  // records after this tick are passed over
  // The one outcome a record must have, whatever its source; none passes every outcome of the
  // simulation and of world commands.
  std::optional<CausalOutcome> outcome;
};

// True when a record passes an outcome filter. With no filter the interface, backend and
// diagnostic sources (2 to 5) and the bookkeeping outcomes (UiTransition to FrameSample) are
// passed over; with one the outcome must equal it, whatever the source.
bool passes_outcome_filter(const CausalRecord& record, std::optional<CausalOutcome> filter);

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
  // can cite one large record thousands of times.
  std::shared_ptr<const CausalRecord> record;
  std::vector<CauseNode> children;  // a Record node's causes, in the order of its causes list
};

}  // namespace velmora::causality
