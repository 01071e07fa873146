// The built server as a client meets it: a child process on three pipes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "line_io.h"
#include "strict_json.h"

namespace velmora::mcp {
namespace {

struct Launch {
  std::vector<std::string> args = {};
  std::string input = {};
  std::optional<std::vector<std::string>> env = {};  // nullopt: this process's environment
  std::optional<std::string> cwd = {};
  bool remove_cwd = false;          // delete the working directory before the server starts
  bool close_output_early = false;  // close the reading end of standard output at once
  // More input, each part sent `pause_ms` after the one before (the first after `input`).
  std::vector<std::string> later_input = {};
  int pause_ms = 0;
  // The server's ends of its standard input and output made non-blocking, as some launchers
  // leave them.
  bool nonblocking_stdin = false;
  bool nonblocking_stdout = false;
  // When above 0, standard output is read only this often, so that the server meets a full pipe.
  int drain_every_ms = 0;
  // The largest file the server may write, in bytes, as `ulimit -f` sets it.
  std::optional<rlim_t> file_size_limit = {};
};

struct Outcome {
  bool exited = false;
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::vector<char*> c_strings(std::vector<std::string>& v) {
  std::vector<char*> p;
  for (auto& s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Feeds the input and collects both outputs until the server closes them, then waits for it.
// poll() lets the server write while it is still being fed, so no size of input deadlocks.
Outcome run_server(Launch launch) {
  std::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2 failed";
    return {};
  }
  std::vector<std::string> argv_storage = {VELMORA_MCP_BINARY};
  argv_storage.insert(argv_storage.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv = c_strings(argv_storage);
  std::vector<std::string> env_storage = launch.env.value_or(std::vector<std::string>{});
  std::vector<char*> envp = c_strings(env_storage);

  // The flag belongs to the pipe end that the child inherits, not to the parent's other end.
  if (launch.nonblocking_stdin) ::fcntl(in[0], F_SETFL, ::fcntl(in[0], F_GETFL) | O_NONBLOCK);
  if (launch.nonblocking_stdout) ::fcntl(out[1], F_SETFL, ::fcntl(out[1], F_GETFL) | O_NONBLOCK);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (launch.cwd && ::chdir(launch.cwd->c_str()) != 0) ::_exit(126);
    if (launch.remove_cwd && ::rmdir(launch.cwd->c_str()) != 0) ::_exit(126);
    if (launch.file_size_limit) {
      const rlimit limit{*launch.file_size_limit, *launch.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      // The default action, whatever this test process was given: the server must choose.
      ::signal(SIGXFSZ, SIG_DFL);
    }
    if (launch.env) {
      ::execve(argv[0], argv.data(), envp.data());
    } else {
      ::execv(argv[0], argv.data());
    }
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  int in_fd = in[1];
  int out_fd = out[0];
  int err_fd = err[0];
  if (launch.close_output_early) {
    ::close(out_fd);
    out_fd = -1;
  }
  using Clock = std::chrono::steady_clock;
  // Input parts in order, each with the time from which it may be sent.
  std::vector<std::pair<std::string, Clock::time_point>> parts;
  Clock::time_point due = Clock::now();
  if (!launch.input.empty()) parts.emplace_back(launch.input, due);
  for (const std::string& later : launch.later_input) {
    due += std::chrono::milliseconds(launch.pause_ms);
    parts.emplace_back(later, due);
  }
  size_t part = 0;
  size_t written = 0;  // of parts[part]
  Clock::time_point next_drain = Clock::now();
  const auto drain_period = std::chrono::milliseconds(launch.drain_every_ms);
  Outcome outcome;
  while (out_fd >= 0 || err_fd >= 0) {
    if (in_fd >= 0 && part == parts.size()) {
      ::close(in_fd);
      in_fd = -1;
    }
    const Clock::time_point now = Clock::now();
    const bool send_now = in_fd >= 0 && parts[part].second <= now;
    const bool drain_now = launch.drain_every_ms == 0 || next_drain <= now;
    Clock::time_point wake = Clock::time_point::max();
    if (in_fd >= 0 && !send_now) wake = std::min(wake, parts[part].second);
    if (!drain_now) wake = std::min(wake, next_drain);
    const int timeout_ms =
        wake == Clock::time_point::max()
            ? -1
            : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wake - now).count());
    pollfd fds[3] = {{send_now ? in_fd : -1, POLLOUT, 0},
                     {drain_now ? out_fd : -1, POLLIN, 0},
                     {err_fd, POLLIN, 0}};
    if (::poll(fds, 3, timeout_ms) < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "poll failed";
      break;
    }
    if (send_now && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const std::string& input = parts[part].first;
      const ssize_t n =
          ::write(in_fd, input.data() + written, std::min<size_t>(input.size() - written, 65536));
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 && errno != EINTR && errno != EAGAIN) {
        part = parts.size();  // the server stopped reading
      } else if (written == input.size()) {
        ++part;
        written = 0;
      }
    }
    if (drain_now && launch.drain_every_ms > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      next_drain = Clock::now() + drain_period;
    }
    int* readers[2] = {&out_fd, &err_fd};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    for (int k = 0; k < 2; ++k) {
      if (*readers[k] < 0 || !(fds[k + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      const ssize_t n = ::read(*readers[k], buf, sizeof buf);
      if (n > 0) {
        sinks[k]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(*readers[k]);
        *readers[k] = -1;
      }
    }
  }
  if (in_fd >= 0) ::close(in_fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.exited = WIFEXITED(status);
  outcome.exit_code = outcome.exited ? WEXITSTATUS(status) : -1;
  return outcome;
}

std::string ping(const std::string& id) { return R"({"id":)" + id + R"(,"method":"ping"})"; }
std::string pong(const std::string& id) {
  return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{}})";
}

std::string tool_request_line(const std::string& id, const std::string& tool,
                              const std::string& args) {
  return R"({"id":)" + id + R"(,"method":"tools/call","params":{"name":")" + tool +
         R"(","arguments":)" + args + "}}";
}

// The response lines of a run, one JSON value each.
std::vector<Json> parsed_response_lines(const std::string& out) {
  std::vector<Json> lines;
  size_t start = 0;
  for (size_t end = out.find('\n'); end != std::string::npos; end = out.find('\n', start)) {
    auto parsed = parse_json_strict(out.substr(start, end - start));
    EXPECT_TRUE(parsed) << out.substr(start, end - start);
    lines.push_back(parsed ? *parsed : Json());
    start = end + 1;
  }
  EXPECT_EQ(start, out.size()) << "the output ends inside a line";
  return lines;
}

// The payload of a run_command, save or load result: the terminal reply and the status after.
Json tool_payload_of(const Json& response) {
  const Json* text = nullptr;
  if (response.contains("result") && response["result"].contains("content")) {
    text = &response["result"]["content"][0]["text"];
  }
  if (text == nullptr || !text->is_string()) {
    ADD_FAILURE() << response.dump();
    return Json::object();
  }
  auto payload = parse_json_strict(text->get<std::string>());
  if (!payload || !payload->contains("terminal")) {
    ADD_FAILURE() << *text;
    return Json::object();
  }
  return *payload;
}

std::string whole_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-mcp-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(ServerProcess, BuildInfoIsOneSortedLineAndNothingElse) {
  const Outcome o = run_server({.args = {"--build-info"}});
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.err, "");
  ASSERT_TRUE(o.out.ends_with("\n")) << o.out;
  auto parsed = parse_json_strict(std::string_view(o.out).substr(0, o.out.size() - 1));
  ASSERT_TRUE(parsed) << o.out;
  // One compact line with its keys in sorted order: the same object written compactly again.
  EXPECT_EQ(parsed->dump() + "\n", o.out);
  ASSERT_TRUE(parsed->is_object()) << o.out;
  const auto text_of = [&](const char* key) {
    const auto it = parsed->find(key);
    return it != parsed->end() && it->is_string() ? it->get<std::string>() : std::string("?");
  };
  const auto made_of = [](const std::string& s, std::string_view allowed) {
    return !s.empty() && s.find_first_not_of(allowed) == std::string::npos;
  };
  constexpr std::string_view NAME_CHARS = "abcdefghijklmnopqrstuvwxyz0123456789_";
  EXPECT_EQ(parsed->size(), 6u) << o.out;
  EXPECT_TRUE(made_of(text_of("arch"), NAME_CHARS)) << o.out;
  EXPECT_EQ(text_of("commit").size(), 40u) << o.out;
  EXPECT_TRUE(made_of(text_of("commit"), "0123456789abcdef")) << o.out;
  EXPECT_EQ(text_of("component"), "velmora-mcp");
  EXPECT_TRUE(made_of(text_of("os"), NAME_CHARS)) << o.out;
  EXPECT_TRUE(text_of("profile") == "release" || text_of("profile") == "debug") << o.out;
  EXPECT_EQ(text_of("schema"), "velmora.build-info.v1");
}

TEST(ServerProcess, ArgumentErrorsExitWithCodeTwo) {
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"--save-dir"}, "--save-dir requires a path"},
      {{"--build-info", "x"}, "unknown argument: --build-info"},
      {{"--save-dir", "a", "b"}, "unknown argument: --save-dir"},
      {{"a", "--save-dir"}, "unknown argument: a"},
      {{"\xFF"}, "unknown argument: \xEF\xBF\xBD"},
      // A line feed in the argument must not split the one diagnostic line.
      {{"a\nb\x1B"}, "unknown argument: a\\nb\\u001b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const Outcome o = run_server({.args = c.args, .input = ping("1") + "\n"});
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "velmora-mcp argument error: " + c.reason + "\n");
  }
}

TEST(ServerProcess, SaveDirIsTakenAsGivenWithoutWarning) {
  const Outcome o = run_server({.args = {"--save-dir", "--build-info"}, .env = {{}}});
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "velmora-mcp ready; save_dir=--build-info\n");
}

TEST(ServerProcess, DefaultSaveDirFollowsTheEnvironment) {
  TempDir work;
  const std::string w = work.path().string();
  const struct {
    std::vector<std::string> env;
    std::string err;
  } cases[] = {
      {{"LOCALAPPDATA=/tmp/x"}, "velmora-mcp ready; save_dir=/tmp/x/Velmora/saves\n"},
      {{"HOME=/home/u"}, "velmora-mcp ready; save_dir=/home/u/.local/share/Velmora/saves\n"},
      // With no data folder at all the warning comes first and the server still serves.
      {{"PATH=/usr/bin"},
       "velmora-mcp save-directory warning: LOCALAPPDATA and USERPROFILE were unavailable; "
       "using the process working directory as the final fallback\n"
       "velmora-mcp ready; save_dir=" +
           w + "/Velmora/saves\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env[0]);
    const Outcome o = run_server({.input = ping("1") + "\n", .env = c.env, .cwd = w});
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.out, pong("1") + "\n");
    EXPECT_EQ(o.err, c.err);
  }
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));  // nothing is created at start-up
}

TEST(ServerProcess, DeletedWorkingDirectoryGivesARelativeSaveDir) {
  TempDir parent;
  const std::filesystem::path gone = parent.path() / "gone";
  std::filesystem::create_directory(gone);
  const Outcome o = run_server(
      {.input = ping("1") + "\n", .env = {{}}, .cwd = gone.string(), .remove_cwd = true});
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.out, pong("1") + "\n");
  EXPECT_EQ(o.err,
            "velmora-mcp save-directory warning: LOCALAPPDATA and USERPROFILE were unavailable; "
            "the process working directory could not be resolved (No such file or directory (os "
            "error 2)); using a relative directory\n"
            "velmora-mcp ready; save_dir=./Velmora/saves\n");
}

TEST(ServerProcess, ServesASessionLineByLine) {
  const std::string input = std::string("\n") +     //
                            "[1]\n" +               //
                            R"({"id":7})" + "\n" +  //
                            R"({"jsonrpc":"2.0","method":"notifications/initialized"})" + "\n" +
                            R"({"id":null,"method":"ping"})" + "\n" +     //
                            R"({"id":"a","method":"nope"})" + "\r\n" +    //
                            "{} {}\n" +                                   //
                            R"({"id":1,"method":"initialize"})" + "\n" +  //
                            ping("2");  // the last line needs no line feed
  const Outcome o = run_server({.args = {"--save-dir", "/nonexistent/saves"}, .input = input});
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.err, "velmora-mcp ready; save_dir=/nonexistent/saves\n");
  EXPECT_EQ(
      o.out,
      R"({"error":{"code":-32700,"message":"invalid JSON: EOF while parsing a value at line 1 )"
      R"(column 0"},"id":null,"jsonrpc":"2.0"})"
      "\n"
      R"({"error":{"code":-32600,"message":"request is missing method"},"id":null,)"
      R"("jsonrpc":"2.0"})"
      "\n"
      R"({"error":{"code":-32600,"message":"request is missing method"},"id":7,"jsonrpc":"2.0"})"
      "\n"
      R"({"id":null,"jsonrpc":"2.0","result":{}})"
      "\n"
      R"({"error":{"code":-32601,"message":"unsupported MCP method: nope"},"id":"a",)"
      R"("jsonrpc":"2.0"})"
      "\n"
      R"({"error":{"code":-32700,"message":"invalid JSON: trailing characters at line 1 )"
      R"(column 4"},"id":null,"jsonrpc":"2.0"})"
      "\n"
      R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":false}},)"
      R"("instructions":"Use run_command for the exact terminal grammar, then step for )"
      R"(deterministic observation.","protocolVersion":"2025-06-18","serverInfo":)"
      R"({"name":"velmora-native","version":"0.1.2-a"}}})"
      "\n" +
          pong("2") + "\n");
}

TEST(ServerProcess, OverLongLineIsRefusedAndTheNextLineServed) {
  // A ping padded with blanks to exactly the limit is served; one byte more is refused.
  std::string at_limit = ping("1");
  at_limit += std::string(MAX_REQUEST_BYTES - at_limit.size(), ' ');
  const std::string two_mib(2 * MAX_REQUEST_BYTES, 'x');
  const std::string input =
      at_limit + "\r\n" + at_limit + " \n" + two_mib + "\n" + ping("2") + "\n";
  const Outcome o = run_server({.args = {"--save-dir", "s"}, .input = input});
  const std::string refused =
      R"({"error":{"code":-32600,"message":"request exceeds 1 MiB"},"id":null,"jsonrpc":"2.0"})";
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.out, pong("1") + "\n" + refused + "\n" + refused + "\n" + pong("2") + "\n");
}

TEST(ServerProcess, BytesThatAreNotUtf8EndTheRun) {
  const std::string input =
      ping("1") + "\n" + "{\"id\":2,\"method\":\"\xFF\"}\n" + ping("3") + "\n";
  const Outcome o = run_server({.args = {"--save-dir", "s"}, .input = input});
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.out, pong("1") + "\n");
  EXPECT_EQ(o.err,
            "velmora-mcp ready; save_dir=s\n"
            "velmora-mcp stdin error: stream did not contain valid UTF-8\n");
}

TEST(ServerProcess, ClosedOutputEndsTheRunWithoutACrash) {
  const Outcome o = run_server({.args = {"--save-dir", "s"},
                                .input = ping("1") + "\n" + ping("2") + "\n",
                                .close_output_early = true});
  EXPECT_TRUE(o.exited);  // not killed by a signal
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.err, "velmora-mcp ready; save_dir=s\nvelmora-mcp stdout error: Broken pipe\n");
}

// A launcher that uses non-blocking I/O may pass its pipes down that way; "try again" is then a
// wait, not the end of the run.
TEST(ServerProcess, NonBlockingInputWaitsForTheNextRequest) {
  const Outcome o = run_server({.args = {"--save-dir", "s"},
                                .input = ping("1") + "\n",
                                .later_input = {ping("2") + "\n"},
                                .pause_ms = 300,
                                .nonblocking_stdin = true});
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.out, pong("1") + "\n" + pong("2") + "\n");
  EXPECT_EQ(o.err, "velmora-mcp ready; save_dir=s\n");
}

TEST(ServerProcess, NonBlockingOutputToASlowReaderKeepsEveryLineWhole) {
  constexpr int PINGS = 20'000;
  std::string input;
  std::string expected;
  for (int i = 0; i < PINGS; ++i) {
    input += ping(std::to_string(i)) + "\n";
    expected += pong(std::to_string(i)) + "\n";
  }
  const Outcome o = run_server({.args = {"--save-dir", "s"},
                                .input = input,
                                .nonblocking_stdout = true,
                                .drain_every_ms = 20});
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.err, "velmora-mcp ready; save_dir=s\n");
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), PINGS);
  EXPECT_TRUE(o.out == expected);  // not EXPECT_EQ: a diff of 800 kB helps nobody
}

TEST(ServerProcess, ControlCharactersInTheSaveDirStayOnOneLine) {
  const Outcome o = run_server({.args = {"--save-dir", "a\nb\x1B\r"}, .input = ping("1") + "\n"});
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.out, pong("1") + "\n");
  EXPECT_EQ(o.err, "velmora-mcp ready; save_dir=a\\nb\\u001b\\r\n");
}

// A save larger than the file-size limit is a failed write, not the end of the process: the save
// is refused with the disk reason, the save already under the name stays and no temporary file
// is left.
TEST(ServerProcess, ASaveBeyondTheFileSizeLimitIsRefusedAndTheServerLives) {
  TempDir saves;
  const std::string save_dir = (saves.path() / "saves").string();
  const std::filesystem::path kept = saves.path() / "saves" / "kept.velmora-save";
  const Outcome first = run_server({.args = {"--save-dir", save_dir},
                                    .input = tool_request_line("1", "save", R"({"name":"kept"})")});
  ASSERT_EQ(first.exit_code, 0);
  const std::vector<Json> stored = parsed_response_lines(first.out);
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_EQ(tool_payload_of(stored[0])["terminal"]["title"], "Save stored");
  const std::string kept_bytes = whole_file_bytes(kept);
  // Half the save: the write stops part-way, after the temporary file has taken bytes.
  const rlim_t limit = kept_bytes.size() / 2;
  ASSERT_GT(limit, 0u);

  const Outcome second = run_server(
      {.args = {"--save-dir", save_dir},
       .input = tool_request_line("2", "run_command", R"({"command":"advance 3","ticks":0})") +
                "\n" + tool_request_line("3", "save", R"({"name":"kept"})") + "\n" + ping("4") +
                "\n" + tool_request_line("5", "load", R"({"name":"kept"})") + "\n",
       .file_size_limit = limit});
  EXPECT_TRUE(second.exited);  // not ended by a signal
  EXPECT_EQ(second.exit_code, 0);
  const std::vector<Json> lines = parsed_response_lines(second.out);
  ASSERT_EQ(lines.size(), 4u);
  const Json refused = tool_payload_of(lines[1])["terminal"];
  EXPECT_EQ(refused["title"], "Save rejected");
  EXPECT_EQ(refused["severity"], "Error");
  EXPECT_EQ(refused["body"],
            "Save \"kept\" could not be stored: the storage device refused the write; please check "
            "free space and folder permissions, then retry. Existing saves are untouched.");
  EXPECT_EQ(lines[2].dump(), pong("4"));
  // The load brings back the world the earlier save holds, not the one advanced since.
  const Json loaded = tool_payload_of(lines[3]);
  EXPECT_EQ(loaded["terminal"]["title"], "Save loaded");
  EXPECT_EQ(loaded["status"]["tick"], 0u);
  EXPECT_EQ(tool_payload_of(lines[0])["status"]["tick"], 3u);
  EXPECT_TRUE(whole_file_bytes(kept) == kept_bytes);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(saves.path() / "saves")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"kept.velmora-save"});
}

}  // namespace
}  // namespace velmora::mcp
