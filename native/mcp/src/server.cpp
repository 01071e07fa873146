#include "server.h"

#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "autostart_backend.h"
#include "build_info.h"
#include "command_line.h"
#include "default_save_dir.h"
#include "json_writer.h"
#include "line_io.h"
#include "rpc.h"
#include "server_state.h"
#include "utf8_stream.h"

namespace velmora::mcp {
namespace {

int serve(const ServeOptions& options) {
  std::filesystem::path save_dir;
  if (options.save_dir) {
    save_dir = *options.save_dir;
  } else {
    platform::DefaultSaveDir chosen = platform::default_save_dir();
    if (chosen.warning) {
      write_diagnostic("velmora-mcp save-directory warning: " + escape_controls(*chosen.warning));
    }
    save_dir = std::move(chosen.path);
  }
  // Announced before the state is built: requests sent meanwhile wait in the input stream.
  // A folder name may hold a line feed; escaped, the ready line stays one line.
  write_diagnostic("velmora-mcp ready; save_dir=" + escape_controls(lossy_utf8(save_dir.native())));
  ServerState state = ServerState::start(std::move(save_dir), app::system_autostart_backend());
  LineReader in(STDIN_FILENO);
  run_line_loop(state, in, STDOUT_FILENO);
  return 0;
}

}  // namespace

int server_main(int argc, char** argv) {
  // A client that goes away must show up as a failed write, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Likewise a file-size limit: a save that would pass it fails with EFBIG, is refused with the
  // disk reason and has its temporary file removed, where the signal would end the process with
  // the temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  auto command_line = parse_command_line(args);
  if (!command_line) {
    write_diagnostic("velmora-mcp argument error: " + command_line.error());
    return EXIT_ARGUMENT_ERROR;
  }
  if (std::holds_alternative<PrintBuildInfo>(*command_line)) {
    // If standard output is gone there is nobody to tell, and nothing is written elsewhere.
    (void)write_line(STDOUT_FILENO, dump_compact(build_info_record()));
    return 0;
  }
  return serve(std::get<ServeOptions>(*command_line));
}

}  // namespace velmora::mcp
