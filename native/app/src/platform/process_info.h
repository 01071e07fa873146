#pragma once
// Facts about the running process.

#include <cstdint>
#include <filesystem>

#include "result.h"

namespace velmora::platform {

uint32_t process_id();

// The absolute path of the running executable, or the errno value of why it is unknown.
Result<std::filesystem::path, int> executable_path();

}  // namespace velmora::platform
