#include "command_line.h"

#include "line_io.h"
#include "utf8_stream.h"

namespace velmora::mcp {

Result<CommandLine, std::string> parse_command_line(std::span<const std::string> args) {
  if (args.empty()) return CommandLine{ServeOptions{}};
  if (args.size() == 1 && args[0] == "--build-info") return CommandLine{PrintBuildInfo{}};
  if (args.size() == 2 && args[0] == "--save-dir") {
    return CommandLine{ServeOptions{std::filesystem::path(args[1])}};
  }
  if (args.size() == 1 && args[0] == "--save-dir") {
    return Fail{std::string("--save-dir requires a path")};
  }
  // Any other list names its first argument, whatever else is wrong with it. The argument is
  // the caller's text: escaped, a line feed or terminal control in it cannot split or steer the
  // one diagnostic line it ends up in.
  return Fail{"unknown argument: " + escape_controls(lossy_utf8(args[0]))};
}

}  // namespace velmora::mcp
