#pragma once
// The server's command line: nothing, "--build-info" alone, or "--save-dir" and a folder.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "result.h"

namespace velmora::mcp {

struct PrintBuildInfo {};

struct ServeOptions {
  // The folder after --save-dir, unchanged; nullopt means the default save directory.
  std::optional<std::filesystem::path> save_dir;
};

using CommandLine = std::variant<PrintBuildInfo, ServeOptions>;

// The arguments after the program name, as the bytes the system gave. The error is the reason
// shown after "velmora-mcp argument error: ", one line: an argument quoted in it has bytes that
// are not UTF-8 replaced and control characters escaped.
Result<CommandLine, std::string> parse_command_line(std::span<const std::string> args);

}  // namespace velmora::mcp
