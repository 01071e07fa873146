#pragma once
// The frame's layers: the habitat windows of the World's grids, the activity and topology layers
// made from them, and the dormant colonies' pheromone grids. A layer that did not change since the
// frame compared with is that frame's very array; one that changed is copied into a buffer that
// no frame holds any more.

#include <vector>

#include "frame_scratch.h"
#include "frame_snapshot.h"
#include "world/world.h"

namespace velmora::app {

// How much an ant of each activity adds to its tile's activity before the sum is scaled by 1/3.
float activity_weight(sim::Activity a);

// Builds every layer of `f` from the World and `dormant_by_id` (the dormant colonies by
// ascending id), sharing each unchanged one with `previous` when there is one. Reads the frame's
// width, height and ant views, so it runs after they are filled.
void build_layers(const sim::World& world, const std::vector<const sim::Colony*>& dormant_by_id,
                  const records::FrameSnapshot* previous, FrameScratch& scratch,
                  records::FrameSnapshot& f);

// Takes every layer of `source` over, the dormant pheromone grids included, without looking at
// any grid.
void take_layers(const records::FrameSnapshot& source, records::FrameSnapshot& f);

}  // namespace velmora::app
