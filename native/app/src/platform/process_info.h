#pragma once
// Facts about the running process.

#include <cstdint>
#include <filesystem>

#include "result.h"

namespace velmora::platform {

uint32_t process_id();

// True only when no process with the id exists: the system says so outright. A running process,
// one this process may not signal, and an id that cannot be one (0, above the largest) are not
// gone.
bool process_is_gone(uint32_t pid);

// The absolute path of the running executable, or the errno value of why it is unknown.
Result<std::filesystem::path, int> executable_path();

}  // namespace velmora::platform
