#pragma once
// Building the frame the runner publishes from the live World and the dormant colonies.

#include <cstdint>
#include <memory>
#include <span>

#include "ecosystem/ecosystem.h"
#include "frame_mode.h"
#include "frame_scratch.h"
#include "frame_snapshot.h"
#include "world/world.h"
#include "world_command.h"

namespace velmora::app {

// The built frame as one to publish: moved into the frame before last when nothing but the
// scratch holds that any more, else into a new one.
std::shared_ptr<const records::FrameSnapshot> share_frame(records::FrameSnapshot frame,
                                                          FrameScratch& scratch);

// Builds the frame in the mode `basis` gives (see FrameMode). `notices` are the receipts of the
// commands applied since the last frame; their texts are not kept. Never fails: columns shorter
// than their store are read only as far as they reach.
records::FrameSnapshot build_frame_snapshot(const sim::World& world,
                                            const sim::EcosystemSession* ecosystem,
                                            uint64_t generation,
                                            std::span<const records::CommandReceipt> notices,
                                            FrameBasis basis, FrameScratch& scratch);

}  // namespace velmora::app
