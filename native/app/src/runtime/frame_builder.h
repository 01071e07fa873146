#pragma once
// Building the frame the runner publishes from the live World and the dormant colonies.

#include <cstdint>
#include <span>
#include <vector>

#include "ecosystem/ecosystem.h"
#include "frame_snapshot.h"
#include "world/world.h"
#include "world_command.h"

namespace velmora::app {

// Work buffers of the layer build, owned by the caller (the runner) and kept between builds so
// that a build allocates no grid. The activity grid is all zero between builds: a build resets
// only the cells it touched.
struct FrameScratch {
  std::vector<float> activity;
  std::vector<uint32_t> touched;
  std::vector<uint32_t> distance;
  std::vector<uint32_t> queue;
};

// How much an ant of each activity adds to its tile's activity before the sum is scaled by 1/3.
float activity_weight(sim::Activity a);

// The calendar and sky of a clock, as a frame shows them.
struct FrameCalendar {
  uint8_t hour_of_day = 0;
  uint16_t day_of_year = 0;
  uint16_t year = 0;
  sim::Season season = sim::Season::Spring;
  records::SkyPhase sky_phase = records::SkyPhase::Night;
  float moon_phase = 0.0f;
};
FrameCalendar frame_calendar(const sim::SimClock& clock);

// 200 for a colony whose queen is 60 days old or younger, rising along a smoothstep to 2,000 at
// 300 days.
uint32_t colony_maturity(uint32_t queen_age_ticks);

// Builds the frame. `notices` are the receipts of the commands applied since the last frame;
// their texts are not kept. With a `layer_source` (always the same frame as `previous`) every
// layer, the dormant colonies' pheromone grids included, is taken over from it without looking
// at the World's grids (a frame read for its entities only); otherwise each layer is
// compared with `previous` and reused when unchanged. Never fails: columns shorter than their
// store are read only as far as they reach.
records::FrameSnapshot build_frame_snapshot(
    const sim::World& world, const sim::EcosystemSession* ecosystem, uint64_t generation,
    std::span<const records::CommandReceipt> notices, const records::FrameSnapshot* layer_source,
    const records::FrameSnapshot* previous, FrameScratch& scratch);

}  // namespace velmora::app
