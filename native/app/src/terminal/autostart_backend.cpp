/*
 * Wraps the platform's autostart functions in lambdas, so building the backend runs none of them.
 */
#include "autostart_backend.h"

namespace velmora::app {

AutostartBackend system_autostart_backend() {
  return AutostartBackend{
      [] { return platform::is_autostart_enabled(); },
      [] { return platform::enable_autostart(); },
      [] { return platform::disable_autostart(); },
  };
}

}  // namespace velmora::app
