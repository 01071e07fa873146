#pragma once
// Helpers the causality tests share: a tile subject by its coordinates, a store restored from a
// saved form, and a store's records, a why's answer and a record's factor labels as plain values
// to compare.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "causal_queries.h"
#include "causal_store.h"
#include "encoding/compact_codec.h"

namespace velmora::causality::test {

inline records::SubjectRef tile_subject(uint64_t x, uint64_t y) {
  return {records::SubjectKind::Tile, x + 65536 * y};
}

// A store restored from a saved form holding `records` in the order given, with these ring
// capacities and next seq and no evictions counted.
inline CausalStore restored_store(const std::vector<CausalRecord>& records, uint64_t next_seq,
                                  uint64_t diagnostic_capacity = DEFAULT_DIAGNOSTIC_CAPACITY,
                                  uint64_t frame_capacity = DEFAULT_FRAME_CAPACITY) {
  sim::CompactWriter w;
  for (uint64_t v : {diagnostic_capacity, frame_capacity, uint64_t{0}, uint64_t{0}, next_seq}) {
    w.write_unsigned(v);
  }
  w.write_length(records.size());
  for (const CausalRecord& r : records) sim::compact_write(w, r);
  auto store = decode_causal_store(std::move(w).take());
  EXPECT_TRUE(store);
  return store ? std::move(*store) : CausalStore();
}

// Every record the store holds, in ascending seq.
inline std::vector<CausalRecord> all_records(const CausalStore& store) {
  std::vector<CausalRecord> out;
  CausalRecordIter it = store.iter();
  while (const CausalRecord* r = it.next()) out.push_back(r->clone());
  return out;
}

// The record a why answers with, copied, or none.
inline std::optional<CausalRecord> why_answer(const CausalStore& store, const WhyQuery& query) {
  const WhyAnswer answer = latest_for_subject(store, query);
  if (answer.record() == nullptr) return std::nullopt;
  return answer.record()->clone();
}

inline std::vector<std::string> labels(const CausalRecord& r) {
  std::vector<std::string> out;
  for (const CausalFactor& f : r.factors) out.push_back(f.label);
  return out;
}

}  // namespace velmora::causality::test
