#include "process_info.h"

#include <unistd.h>

#include <system_error>

namespace velmora::platform {

uint32_t process_id() { return static_cast<uint32_t>(::getpid()); }

Result<std::filesystem::path, int> executable_path() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Fail{ec.value()};
  return path;
}

}  // namespace velmora::platform
