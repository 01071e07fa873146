#pragma once
// The query view: lists, counts, groups or charts the ants, brood, predators and items of one
// published frame. It reads nothing but that frame, changes nothing, and always answers.

#include "frame_snapshot.h"
#include "localiser.h"
#include "terminal_command.h"
#include "terminal_reply.h"

namespace velmora::app {

// Rows listed when no limit stage is typed, and the most any limit lists.
inline constexpr uint32_t DEFAULT_QUERY_LIMIT = 20;
inline constexpr uint32_t MAX_QUERY_LIMIT = 128;

// Answers a parsed query command (anything else stops the program: the view dispatcher routes
// only queries here). The rows that pass every predicate are sorted by the last sort stage
// (stable, so equal keys keep frame order) and then answered by one output, chosen by a fixed
// precedence rather than by the order the stages were typed in. A pin stage changes nothing
// here. The canonical text is the command's own; chambers, the queen and entities have no rows
// and answer with a warning.
records::TerminalReply run_query(const command::TerminalCommand& command,
                                 const records::FrameSnapshot& frame,
                                 const localisation::Localiser& localiser);

}  // namespace velmora::app
