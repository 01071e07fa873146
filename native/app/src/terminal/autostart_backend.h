#pragma once
// The start-at-login operations the terminal calls, as values: the server gives it the real
// ones, every test a fake, so no test ever touches the login configuration of the machine.

#include <functional>

#include "autostart.h"
#include "result.h"

namespace velmora::app {

struct AutostartBackend {
  std::function<Result<bool, platform::AutostartError>()> is_enabled;
  std::function<Result<Unit, platform::AutostartError>()> enable;
  std::function<Result<Unit, platform::AutostartError>()> disable;
};

// The XDG autostart entry of the running executable, under the process's own environment.
AutostartBackend system_autostart_backend();

}  // namespace velmora::app
