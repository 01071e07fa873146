#pragma once
// The frame's entity lists: the ants as views, the brood, the predators and the items as rows.

#include <memory>
#include <span>
#include <string>

#include "frame_mode.h"
#include "frame_scratch.h"
#include "frame_snapshot.h"
#include "world/world.h"

namespace velmora::app {

// Fills the frame's ant, brood, predator and item lists: the active colony's ants and brood in row
// order, then each dormant colony's, the active colony's ant views sharing `species`. The ant,
// brood and item lists are refilled in place over the rows of the frame before last when its
// buffers are free again (see RowBuffers), so that a settled tick's lists cost no allocation.
void put_frame_rows(const sim::World& world, std::span<const sim::Colony> dormant,
                    const std::shared_ptr<const std::string>& species, FrameMode mode,
                    FrameScratch& scratch, records::FrameSnapshot& f);

}  // namespace velmora::app
