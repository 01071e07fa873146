#pragma once
// The one driver of simulated time. Every call applies the queued world commands, lets the time
// rate decide whether the world advances one tick, records what happened, and publishes a new
// frame, whether or not the world moved.

#include "change_records.h"
#include "runner.h"

namespace velmora::app {

// `full_frame` false is for a frame nobody reads after its own tick (every tick of a multi-tick
// call but the last): it takes the previous frame's field layers over unchanged, and the
// observers read the fields from the World's grids instead, so the records are those of a full
// frame; its ant views are exact only in what the observers and the chart samples read.
// `ignore_rate` steps whenever `advance` is set; `advance` false applies the commands and publishes
// without a step. Cannot fail: a refused command is a receipt.
void tick_active(Runner& runner, bool full_frame, bool ignore_rate, bool advance);

// The time-rate gate of one advancing call: adds the step increment to the accumulator
// (wrapping at 256) and tells whether the world steps, keeping the remainder when it does.
bool pass_rate_gate(TimeRate& rate);

// Turns the new world events of every colony into causal records, each in its colony's store.
void record_every_colony_event(Runner& runner);
// The three change observers over a frame about to be published, in their fixed order. The
// activity records quote `fields`, which hold what the frame's own windows hold.
void observe_frame_changes(Runner& runner, const records::FrameSnapshot& frame,
                           const causality::ActivityFields& fields);

}  // namespace velmora::app
