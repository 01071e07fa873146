#pragma once
// The help answer, generated from the command table alone: an index of every verb grouped by
// the authority it needs, or the usage, authority, availability and example of one verb.

#include "localiser.h"
#include "terminal_command.h"
#include "terminal_reply.h"

namespace velmora::app {

// Always an Informational reply titled as help; an unknown topic is answered, not refused.
records::TerminalReply help_view(const command::HelpCommand& help,
                                 const localisation::Localiser& localiser);

}  // namespace velmora::app
