#pragma once
// The per-user local application-data folder, shared by locale catalogues, saves and the
// real-weather file: LOCALAPPDATA when set and not empty; otherwise XDG_DATA_HOME when set and
// absolute; otherwise $HOME/.local/share when HOME is set and not empty. Callers that need a
// further fallback (the user profile, the working directory) apply their own.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

// Reads one environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
std::optional<std::string> process_env(std::string_view name);

std::optional<std::filesystem::path> local_app_data_dir(const EnvLookup& env = process_env);

}  // namespace velmora::platform
