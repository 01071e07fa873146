#include "terminal_handlers.h"

namespace velmora::app {

// Not built yet: the reasons have no texts, so the setup-rejected reply has an empty body.
std::string start_error_text(const localisation::Localiser& /*localiser*/,
                             const WorldStartError& /*error*/) {
  return {};
}

}  // namespace velmora::app
