#pragma once
// acts, log, charts and wiki open panels of an interactive client. The terminal has no panels:
// it only acknowledges the request, so these answers read neither the frame nor any history.

#include "localiser.h"
#include "terminal_command.h"
#include "terminal_reply.h"

namespace velmora::app {

// Each is a Success reply with the command's canonical text.
records::TerminalReply acts_view(const command::ActsCommand& acts,
                                 const localisation::Localiser& localiser);
records::TerminalReply log_view(const command::LogCommand& log,
                                const localisation::Localiser& localiser);
records::TerminalReply charts_view(const command::ChartsCommand& charts,
                                   const localisation::Localiser& localiser);
// The topic is shown as typed; it is not looked up anywhere.
records::TerminalReply wiki_view(const command::WikiCommand& wiki,
                                 const localisation::Localiser& localiser);

}  // namespace velmora::app
