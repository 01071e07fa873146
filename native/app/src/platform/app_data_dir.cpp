/*
 * Asks the caller's lookup for one variable at a time and returns the first usable one as a path,
 * without checking that the folder exists.
 */
#include "app_data_dir.h"

#include <cstdlib>

namespace velmora::platform {

std::optional<std::string> process_env(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise, so the name is copied.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> local_app_data_dir(const EnvLookup& env) {
  if (auto local = env("LOCALAPPDATA"); local && !local->empty())
    return std::filesystem::path(*local);
  // A relative XDG_DATA_HOME is invalid and must be ignored.
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/')
    return std::filesystem::path(*xdg);
  if (auto home = env("HOME"); home && !home->empty())
    return std::filesystem::path(*home) / ".local" / "share";
  return std::nullopt;
}

}  // namespace velmora::platform
