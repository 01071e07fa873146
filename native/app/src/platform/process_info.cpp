#include "process_info.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>

namespace velmora::platform {

uint32_t process_id() { return static_cast<uint32_t>(::getpid()); }

bool process_is_gone(uint32_t pid) {
  // Signal 0 only asks whether the id could be signalled; 0 and negative ids would name groups.
  if (pid == 0 || pid > static_cast<uint32_t>(std::numeric_limits<pid_t>::max())) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

Result<std::filesystem::path, int> executable_path() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Fail{ec.value()};
  return path;
}

}  // namespace velmora::platform
