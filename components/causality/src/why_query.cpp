#include "why_query.h"

#include <algorithm>

namespace velmora::causality {

bool passes_outcome_filter(RecordSource source, CausalOutcome outcome,
                           std::optional<CausalOutcome> filter) {
  if (filter) return outcome == *filter;
  const auto code = static_cast<uint8_t>(source);
  const bool bookkeeping_source = code >= 2 && code <= 5;
  const bool bookkeeping_outcome =
      outcome >= CausalOutcome::UiTransition && outcome <= CausalOutcome::FrameSample;
  return !bookkeeping_source && !bookkeeping_outcome;
}

bool may_answer(const CausalRecord& record, const WhyQuery& query) {
  const bool names = record.subject == query.subject ||
                     std::find(record.related.begin(), record.related.end(), query.subject) !=
                         record.related.end();
  return names && record.tick <= query.at_tick && passes_outcome_filter(record, query.outcome);
}

}  // namespace velmora::causality
