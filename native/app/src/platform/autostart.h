#pragma once
// Starting the program when the user logs in, as an XDG autostart entry: the desktop entry
// "velmora-mcp.desktop" in $XDG_CONFIG_HOME/autostart (when that variable is absolute), else in
// $HOME/.config/autostart. Its Exec line holds the executable's path between double quotation
// marks, escaped so that no path can add a line, a key or an expansion to the entry.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app_data_dir.h"
#include "file_system.h"
#include "process_info.h"
#include "result.h"

namespace velmora::platform {

inline constexpr std::string_view AUTOSTART_ENTRY_NAME = "velmora-mcp.desktop";

struct AutostartError {
  enum class Kind : uint8_t {
    Registry,  // the entry holds no start command: "Registry error: {}"
    Path,      // the executable's path is unknown or not text: "Path error: {}"
    Io,        // the file system failed: "IO error: {}"
  };
  Kind kind = Kind::Io;
  std::string text;

  void fmt(std::string& out) const;
  std::string to_string() const;
};

// The environment, the executable and the file system the operations use; tests point all
// three elsewhere.
struct AutostartSystem {
  EnvLookup env = process_env;
  std::function<Result<std::filesystem::path, int>()> executable = executable_path;
  FileSystem* fs = &posix_file_system();
};

// The folder of autostart entries; none when neither variable names one.
std::optional<std::filesystem::path> autostart_folder(const EnvLookup& env);

// Writes (or rewrites) the entry for the running executable, atomically.
Result<Unit, AutostartError> enable_autostart(const AutostartSystem& system = {});

// Whether the entry starts the running executable: its Exec value is the quoted path, or the
// bare path when the path holds no white space. A missing folder, entry or Exec key is false.
Result<bool, AutostartError> is_autostart_enabled(const AutostartSystem& system = {});

// Removes the entry; a missing one is success.
Result<Unit, AutostartError> disable_autostart(const AutostartSystem& system = {});

// The Exec value that starts `path`: quoted and escaped for the command line, then for the
// desktop-entry string.
std::string desktop_exec_value(std::string_view path);

// The command line an Exec value stands for, quotation marks kept: both escapes undone.
std::string desktop_exec_text(std::string_view value);

}  // namespace velmora::platform
