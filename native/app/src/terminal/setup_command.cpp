#include "terminal_handlers.h"

namespace velmora::app {

// Not built yet: no setup form is answered here, so the front door goes on down its chain.
std::optional<records::TerminalReply> run_setup_command(TerminalState& /*terminal*/,
                                                        const command::TerminalCommand& /*command*/,
                                                        const platform::Clocks& /*clocks*/) {
  return std::nullopt;
}

}  // namespace velmora::app
