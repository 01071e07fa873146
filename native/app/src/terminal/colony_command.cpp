#include "terminal_handlers.h"

namespace velmora::app {

// Not built yet: no colony form is answered here, so the front door goes on down its chain.
std::optional<records::TerminalReply> run_colony_command(
    const command::TerminalCommand& /*command*/, Runner& /*runner*/, bool /*results_pending*/,
    const localisation::Localiser& /*localiser*/) {
  return std::nullopt;
}

}  // namespace velmora::app
