#pragma once
// The process entry of velmora-mcp.

namespace velmora::mcp {

inline constexpr int EXIT_ARGUMENT_ERROR = 2;

// Reads the command line, then prints the build-info record, refuses the command line, or
// serves requests on standard input and output until the input ends or a stream fails.
// Returns the process exit code.
int server_main(int argc, char** argv);

}  // namespace velmora::mcp
