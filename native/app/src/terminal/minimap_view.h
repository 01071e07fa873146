#pragma once
// The text minimap: the whole habitat sampled onto 48 x 12 characters, with brood, items and
// ants marked over the terrain.

#include "frame_snapshot.h"
#include "localiser.h"
#include "terminal_command.h"
#include "terminal_reply.h"

namespace velmora::app {

inline constexpr int MINIMAP_COLUMNS = 48;
inline constexpr int MINIMAP_ROWS = 12;

// An Informational reply. A frame whose tiles do not cover its own map stops the program.
records::TerminalReply minimap_view(const command::MinimapCommand& minimap,
                                    const records::FrameSnapshot& frame,
                                    const localisation::Localiser& localiser);

}  // namespace velmora::app
