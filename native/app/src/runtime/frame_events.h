#pragma once
// The frame's lists of what happened lately: the log's last events with the receipts of the
// commands applied since the last frame, and the last tile edits.

#include <span>

#include "frame_scratch.h"
#include "frame_snapshot.h"
#include "world/world.h"
#include "world_command.h"

namespace velmora::app {

// The log's last events as views, then one notice per receipt (whose text is not kept), the
// newest FRAME_EVENTS_KEPT of them. Built without notices over the same events and colony as the
// newest list, it hands that list out again.
records::SharedList<records::EventView> frame_events(
    const sim::World& world, std::span<const records::CommandReceipt> notices,
    FrameScratch& scratch);

// The World's newest FRAME_TILE_EDITS_KEPT changed tiles, each as a one-tile rectangle.
records::SharedList<records::TileRect> recent_tile_edits(const sim::World& world,
                                                         RowBuffers<records::TileRect>& buffers);

}  // namespace velmora::app
