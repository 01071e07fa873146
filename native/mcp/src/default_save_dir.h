#pragma once
// The local application-data folder and the default save directory inside it. Both are pure
// functions of the environment (and, as a last resort, the working directory); nothing is
// created or tested on disk.

#include <filesystem>
#include <optional>
#include <string>

#include "result.h"

namespace velmora::mcp {

// The variables that decide the folders; an unset variable is nullopt.
struct DataDirEnv {
  std::optional<std::string> local_app_data;  // LOCALAPPDATA
  std::optional<std::string> xdg_data_home;   // XDG_DATA_HOME
  std::optional<std::string> home;            // HOME
  std::optional<std::string> user_profile;    // USERPROFILE
};

DataDirEnv read_data_dir_env();

// LOCALAPPDATA when set and not empty; else XDG_DATA_HOME when set and absolute; else
// $HOME/.local/share when HOME is set and not empty; else none.
std::optional<std::filesystem::path> local_app_data_dir(const DataDirEnv& env);

struct DefaultSaveDir {
  std::filesystem::path path;
  std::optional<std::string> warning;  // set when a fallback had to be used
};

// `cwd` is the working directory or the system's text for why it could not be read
// ("No such file or directory (os error 2)").
DefaultSaveDir default_save_dir(const DataDirEnv& env,
                                const Result<std::filesystem::path, std::string>& cwd);

// The same for this process's environment and working directory.
DefaultSaveDir default_save_dir();

}  // namespace velmora::mcp
