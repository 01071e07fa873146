/*
 * Turns errno values passed in by the caller into text or a yes-or-no answer, without reading
 * errno itself.
 */
#include "os_error.h"

#include <cerrno>
#include <system_error>

namespace velmora::platform {

std::string os_error_reason(int code) {
  return std::error_code(code, std::system_category()).message() + " (os error " +
         std::to_string(code) + ")";
}

bool is_not_found(int code) { return code == ENOENT || code == ENOTDIR; }

}  // namespace velmora::platform
