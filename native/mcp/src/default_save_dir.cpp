/*
 * Chooses the save folder in two stages: the process environment and working directory are
 * captured first, then a function of those values alone picks the path. The first usable source
 * wins, and each later fallback adds a warning that says what was used instead.
 */
#include "default_save_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app_data_dir.h"
#include "os_error.h"

namespace velmora::mcp {
namespace {

std::optional<std::string> env_var(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// An empty variable counts as unset; joined to "AppData", an empty path would give a folder
// relative to the working directory.
bool usable(const std::optional<std::string>& v) { return v && !v->empty(); }

Result<std::filesystem::path, std::string> working_directory() {
  std::vector<char> buf(4096);
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return std::filesystem::path(buf.data());
    // Only ERANGE, a buffer too small, is worth another try. The size doubles from 4096 up to 1
    // MiB, so a failure at that size ends the loop with its reason.
    if (errno != ERANGE || buf.size() >= (size_t{1} << 20)) {
      return Fail{platform::os_error_reason(errno)};
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

DataDirEnv read_data_dir_env() {
  return DataDirEnv{env_var("LOCALAPPDATA"), env_var("XDG_DATA_HOME"), env_var("HOME"),
                    env_var("USERPROFILE")};
}

std::optional<std::filesystem::path> local_app_data_dir(const DataDirEnv& env) {
  // One rule for every user of the data folder; this only feeds it the captured variables.
  return localisation::local_app_data_dir(
      [&env](std::string_view name) -> std::optional<std::string> {
        if (name == "LOCALAPPDATA") return env.local_app_data;
        if (name == "XDG_DATA_HOME") return env.xdg_data_home;
        if (name == "HOME") return env.home;
        if (name == "USERPROFILE") return env.user_profile;
        // A name that was not captured reads as unset, even if the process has it, so the result
        // depends on env alone.
        return std::nullopt;
      });
}

DefaultSaveDir default_save_dir(const DataDirEnv& env,
                                const Result<std::filesystem::path, std::string>& cwd) {
  if (auto base = local_app_data_dir(env)) return {*base / "Velmora" / "saves", std::nullopt};
  if (usable(env.user_profile)) {
    return {std::filesystem::path(*env.user_profile) / "AppData" / "Local" / "Velmora" / "saves",
            "LOCALAPPDATA was unavailable; using the Windows profile-derived data directory"};
  }
  const std::string prefix = "LOCALAPPDATA and USERPROFILE were unavailable; ";
  if (cwd) {
    return {*cwd / "Velmora" / "saves",
            prefix + "using the process working directory as the final fallback"};
  }
  // Being relative, this path is resolved against the working directory at each use.
  return {std::filesystem::path(".") / "Velmora" / "saves",
          prefix + "the process working directory could not be resolved (" + cwd.error() +
              "); using a relative directory"};
}

DefaultSaveDir default_save_dir() {
  return default_save_dir(read_data_dir_env(), working_directory());
}

}  // namespace velmora::mcp
