#pragma once
// The causal history a runner holds: the active colony's store and event watermark, each
// dormant colony's store and watermark by colony id, and the change baselines. Dormant colonies
// are kept in ordered maps, so whatever walks them does so by ascending colony id.

#include <cstdint>
#include <map>

#include "causal_store.h"
#include "change_baselines.h"

namespace velmora::causality {

struct CausalState {
  uint32_t active_colony_id = 0;
  CausalStore active_store;
  // The highest event sequence of the active colony's log already recorded.
  uint64_t active_watermark = 0;
  std::map<uint32_t, CausalStore> dormant_stores;
  std::map<uint32_t, uint64_t> dormant_watermarks;
  ChangeBaselines baselines;
};

}  // namespace velmora::causality
