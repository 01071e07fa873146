/*
 * Reads an old causal list through its types' visit methods and rebuilds it as a causal store.
 * Migration consumes the list: factors and causes are moved out of each record, and the fields the
 * old layout lacks get fixed values, except the event name, which comes from the outcome.
 */
#include "legacy_causal.h"

#include <algorithm>
#include <utility>

#include "encoding/compact_codec.h"

namespace velmora::app {

namespace {

constexpr uint64_t LEGACY_DIAGNOSTIC_CAPACITY_MIN = 2048;

// Lowers ASCII capitals only, so the result does not depend on the locale.
std::string legacy_event_name(causality::CausalOutcome outcome) {
  std::string name = "legacy.";
  for (char c : causality::fmt_name(outcome)) {
    name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return name;
}

}  // namespace

void decode_legacy_causal_list(sim::CompactReader& r, LegacyCausalList& list) {
  sim::compact_read(r, list);
}

causality::CausalStore migrate_legacy_causal_records(LegacyCausalList list) {
  std::vector<causality::CausalRecord> records;
  records.reserve(list.records.size());
  for (LegacyCausalRecord& old : list.records) {
    causality::CausalRecord r;
    r.seq = old.seq;
    r.tick = old.tick;
    r.subject = old.subject;
    r.outcome = old.outcome;
    r.factors = std::move(old.factors);
    r.causes = std::move(old.causes);
    r.confidence = old.confidence;
    r.source = causality::RecordSource::LegacyImport;
    r.stage = causality::AuditStage::Observed;
    r.severity = causality::AuditSeverity::Information;
    r.tier = causality::RecordTier::Durable;
    r.event_name = legacy_event_name(old.outcome);
    records.push_back(std::move(r));
  }
  // The capacity is raised but never lowered: 500 becomes 2048, 5000 stays.
  return causality::CausalStore::create(
      std::move(records), std::max(list.diagnostic_capacity, LEGACY_DIAGNOSTIC_CAPACITY_MIN),
      list.next_seq);
}

}  // namespace velmora::app
