/*
 * Judges one record on its own and keeps no state: a record at exactly at_tick passes, and finding
 * the newest match is the caller's work.
 */
#include "why_query.h"

#include <algorithm>

namespace velmora::causality {

bool may_answer(const CausalRecord& record, const WhyQuery& query) {
  const bool names = record.subject == query.subject ||
                     std::find(record.related.begin(), record.related.end(), query.subject) !=
                         record.related.end();
  return names && record.tick <= query.at_tick && passes_outcome_filter(record, query.outcome);
}

}  // namespace velmora::causality
