#pragma once
// What a why asks of a colony's history: the newest record about a subject, up to a tick, with
// one outcome or any outcome of the simulation and of world commands. The store, its archive
// blocks and the queries judge records by these rules alone.

#include <cstdint>
#include <optional>

#include "causal_record.h"

namespace velmora::causality {

struct WhyQuery {
  SubjectRef subject;
  uint64_t at_tick = 0;  // records after this tick are passed over
  // The one outcome a record must have, whatever its source; none passes every outcome of the
  // simulation and of world commands.
  std::optional<CausalOutcome> outcome;
};

// True when a record of this source and outcome passes an outcome filter. With no filter the
// interface, backend and diagnostic sources (2 to 5) and the bookkeeping outcomes (UiTransition
// to FrameSample) are passed over; with one the outcome must equal it, whatever the source.
inline bool passes_outcome_filter(RecordSource source, CausalOutcome outcome,
                                  std::optional<CausalOutcome> filter) {
  if (filter) return outcome == *filter;
  const auto code = static_cast<uint8_t>(source);
  const bool bookkeeping_source = code >= 2 && code <= 5;
  const bool bookkeeping_outcome =
      outcome >= CausalOutcome::UiTransition && outcome <= CausalOutcome::FrameSample;
  return !bookkeeping_source && !bookkeeping_outcome;
}
inline bool passes_outcome_filter(const CausalRecord& record, std::optional<CausalOutcome> filter) {
  return passes_outcome_filter(record.source, record.outcome, filter);
}

// Whether `record` can answer `query`: it names the query's subject (as its subject or among its
// related), lies at or before its tick and passes its outcome filter. Judges only the leading
// fields, up to the tier, that a head read of an encoding gives.
bool may_answer(const CausalRecord& record, const WhyQuery& query);

}  // namespace velmora::causality
