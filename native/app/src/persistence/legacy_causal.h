#pragma once
// The causal history of save layouts 2 to 6: one list per colony of records that carry only the
// first seven fields of today's causal record. Loading turns each list into a causal store.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "causal_record.h"
#include "causal_store.h"
#include "encoding/compact.h"

namespace velmora::app {

struct LegacyCausalRecord {
  uint64_t seq = 0;
  uint64_t tick = 0;
  records::SubjectRef subject;
  causality::CausalOutcome outcome = causality::CausalOutcome::Action;
  std::vector<causality::CausalFactor> factors;
  std::vector<uint64_t> causes;
  float confidence = 0.0f;
  friend bool operator==(const LegacyCausalRecord&, const LegacyCausalRecord&) = default;

  // The same bytes as the first seven fields of a causal record.
  template <class V>
  void visit(V& v) {
    v(seq);
    v(tick);
    v(subject, causality::SubjectForm{});
    v(outcome, sim::IndexBelow{sim::enum_count<causality::CausalOutcome>});
    v(factors);
    v(causes);
    v(confidence);
  }
};

struct LegacyCausalList {
  uint64_t diagnostic_capacity = 0;
  uint64_t next_seq = 0;
  std::vector<LegacyCausalRecord> records;
  friend bool operator==(const LegacyCausalList&, const LegacyCausalList&) = default;

  template <class V>
  void visit(V& v) {
    v(diagnostic_capacity);
    v(next_seq);
    v(records);
  }
};

// Reads one list from the reader's position; refusals fail the reader.
void decode_legacy_causal_list(sim::CompactReader& r, LegacyCausalList& list);

// A store of the list's records as durable legacy imports named "legacy.<outcome in lower
// case>", with diagnostic capacity at least 2,048 and next seq above every record's.
causality::CausalStore migrate_legacy_causal_records(LegacyCausalList list);

}  // namespace velmora::app
