#pragma once
// Records of the world events in each colony's log: one durable record per event, in that
// colony's own store, with the event's kind as its name and outcome and its entities as its
// subjects. A watermark per colony, the highest event sequence already recorded, keeps each
// event to one record.

#include <cstdint>
#include <span>

#include "causal_state.h"
#include "causal_store.h"
#include "stores/world_events.h"

namespace velmora::causality {

// The item id a food item has in frames, which its event records share.
constexpr uint64_t food_item_id(uint32_t food_id) {
  return uint64_t{food_id} | (uint64_t{1} << 28);
}

// Appends a record for every event of `log` whose sequence is above `watermark`, in log order,
// and returns the highest sequence recorded (`watermark` when none was new).
uint64_t record_world_events(CausalStore& store, const sim::EventLog& log, uint64_t watermark);

// A dormant colony's event log, as the ecosystem session holds it.
struct DormantEventLog {
  uint32_t colony_id = 0;
  const sim::EventLog* log = nullptr;
};

// The active colony's new events into the active store, then each dormant colony's, in the
// order given (the ecosystem session's), into its own store: a colony with no store yet gets a
// fresh one, a colony with no watermark starts from 0.
void record_all_colony_events(CausalState& state, const sim::EventLog& active_log,
                              std::span<const DormantEventLog> dormant);

}  // namespace velmora::causality
