#pragma once
// Helpers the causality tests share: a tile subject by its coordinates, and a store's records and
// a record's factor labels as plain values to compare.

#include <cstdint>
#include <string>
#include <vector>

#include "causal_store.h"

namespace velmora::causality::test {

inline records::SubjectRef tile_subject(uint64_t x, uint64_t y) {
  return {records::SubjectKind::Tile, x + 65536 * y};
}

// Every record the store holds, in ascending seq.
inline std::vector<CausalRecord> all_records(const CausalStore& store) {
  std::vector<CausalRecord> out;
  CausalRecordIter it = store.iter();
  while (const CausalRecord* r = it.next()) out.push_back(r->clone());
  return out;
}

inline std::vector<std::string> labels(const CausalRecord& r) {
  std::vector<std::string> out;
  for (const CausalFactor& f : r.factors) out.push_back(f.label);
  return out;
}

}  // namespace velmora::causality::test
