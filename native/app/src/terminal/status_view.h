#pragma once
// The colony status answer: mode, species, the colony's figures, a health summary and the
// class breakdown of the ants of one frame, or the fallen-colony notice once every ant is gone.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "frame_snapshot.h"
#include "localiser.h"
#include "setup/world_setup.h"
#include "terminal_command.h"
#include "terminal_reply.h"

namespace velmora::app {

// Simulated days a colony lived before its frame of `tick`. A day is 14,400 calendar steps, and
// a Real scenario takes one step per 60 ticks where every other world takes one per tick.
uint64_t fallen_colony_days(uint64_t tick, std::optional<sim::WorldMode> scenario_mode);

// The health line of the ants, or the no-live-ants text for none. The mean is summed and scaled
// in 32-bit floats; the minimum skips NaN and is scaled in 64 bits; both thresholds are the
// 32-bit 0.6, exclusive.
std::string health_summary(std::span<const records::AntView> ants,
                           const localisation::Localiser& localiser);

// `scenario_mode` is the world's scenario mode, none for a world built without a scenario (shown
// as the legacy sandbox). Informational, or a Warning for a fallen colony: a frame past tick 0
// without ants.
records::TerminalReply status_view(const command::StatusCommand& status,
                                   const records::FrameSnapshot& frame,
                                   std::optional<sim::WorldMode> scenario_mode,
                                   const localisation::Localiser& localiser);

}  // namespace velmora::app
