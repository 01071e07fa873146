/*
 * Tries candidate folders in a fixed order and returns the first that is available, with a warning
 * attached to each choice but the preferred one. The overload without arguments feeds the real
 * environment and working directory into the pure one, so getcwd runs even when a variable already
 * settles the answer.
 */
#include "default_save_dir.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "os_error.h"

namespace velmora::platform {
namespace {

Result<std::filesystem::path, std::string> working_directory() {
  std::vector<char> buf(4096);
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return std::filesystem::path(buf.data());
    // ERANGE means only that the buffer is too short, so it doubles from 4096 bytes; if 1 MiB is
    // still too little, that error is returned, which bounds the loop.
    if (errno != ERANGE || buf.size() >= (size_t{1} << 20)) {
      return Fail{os_error_reason(errno)};
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

DefaultSaveDir default_save_dir(const EnvLookup& env,
                                const Result<std::filesystem::path, std::string>& cwd) {
  if (auto base = local_app_data_dir(env)) return {*base / "Velmora" / "saves", std::nullopt};
  if (auto profile = env("USERPROFILE"); profile && !profile->empty()) {
    return {std::filesystem::path(*profile) / "AppData" / "Local" / "Velmora" / "saves",
            "LOCALAPPDATA was unavailable; using the Windows profile-derived data directory"};
  }
  const std::string prefix = "LOCALAPPDATA and USERPROFILE were unavailable; ";
  if (cwd) {
    return {*cwd / "Velmora" / "saves",
            prefix + "using the process working directory as the final fallback"};
  }
  return {std::filesystem::path(".") / "Velmora" / "saves",
          prefix + "the process working directory could not be resolved (" + cwd.error() +
              "); using a relative directory"};
}

DefaultSaveDir default_save_dir() { return default_save_dir(process_env, working_directory()); }

}  // namespace velmora::platform
