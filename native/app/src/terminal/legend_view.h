#pragma once
// The legend command: shows, hides or toggles the glyph legend, a fixed text naming everything
// the world view draws, followed by a short reminder of controls and commands.

#include <optional>

#include "localiser.h"
#include "terminal_command.h"
#include "terminal_reply.h"

namespace velmora::app {

// Answers a legend command, with the command's canonical text, after setting `legend_visible`;
// no reply for any other command. A visible legend answers with the whole legend every time.
std::optional<records::TerminalReply> run_legend_command(const command::TerminalCommand& command,
                                                         bool& legend_visible,
                                                         const localisation::Localiser& localiser);

}  // namespace velmora::app
