#pragma once
// The default folder of named saves: Velmora/saves inside the local application-data folder, or,
// when no variable names that folder, inside the Windows profile or the working directory. A pure
// function of the environment and the working directory; nothing is created or tested on disk.

#include <filesystem>
#include <optional>
#include <string>

#include "app_data_dir.h"
#include "result.h"

namespace velmora::platform {

struct DefaultSaveDir {
  std::filesystem::path path;
  std::optional<std::string> warning;  // set when a fallback had to be used
};

// After the application-data folder, USERPROFILE when set and not empty, then the working
// directory. `cwd` is the working directory or the system's text for why it could not be read
// ("No such file or directory (os error 2)").
DefaultSaveDir default_save_dir(const EnvLookup& env,
                                const Result<std::filesystem::path, std::string>& cwd);

// The same for this process's environment and working directory.
DefaultSaveDir default_save_dir();

}  // namespace velmora::platform
