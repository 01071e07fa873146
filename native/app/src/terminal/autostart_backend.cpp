#include "autostart_backend.h"

namespace velmora::app {

AutostartBackend system_autostart_backend() {
  return AutostartBackend{
      [] { return is_autostart_enabled(); },
      [] { return enable_autostart(); },
      [] { return disable_autostart(); },
  };
}

}  // namespace velmora::app
