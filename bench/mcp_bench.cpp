// The server's request loop on request lines read from a file, as a client would send them. A
// step of 1,000 ticks should cost about what 1,000 bare World ticks cost: the request adds one
// parse, one full frame and one status record; every other tick adds only what the observers and
// the entity views of its frame cost.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bench_world.h"
#include "floor.h"
#include "line_io.h"
#include "rpc.h"
#include "server_state.h"
#include "session_tick.h"

namespace {

using namespace velmora;

mcp::ServerState bench_server() {
  // Start at login stays off and untouched: the benchmark must not write the user's autostart.
  return mcp::ServerState::start(
      {}, app::AutostartBackend{[] { return Result<bool, platform::AutostartError>(false); },
                                [] { return Result<Unit, platform::AutostartError>(Unit{}); },
                                [] { return Result<Unit, platform::AutostartError>(Unit{}); }});
}

// A file holding `count` copies of `line`, removed when the object goes.
class RequestFile {
 public:
  RequestFile(const std::string& line, size_t count) {
    char name[] = "/tmp/velmora-mcp-bench-XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    std::string text;
    for (size_t i = 0; i < count; ++i) text += line + "\n";
    size_t done = 0;
    while (fd >= 0 && done < text.size()) {
      const ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (fd >= 0) close(fd);
  }
  ~RequestFile() { unlink(path_.c_str()); }
  RequestFile(const RequestFile&) = delete;
  RequestFile& operator=(const RequestFile&) = delete;

  // Serves every line of the file; the responses go to /dev/null.
  void serve(mcp::ServerState& server) const {
    const int in = open(path_.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    mcp::LineReader reader(in);
    mcp::run_line_loop(server, reader, out);
    close(out);
    close(in);
  }

 private:
  std::string path_;
};

constexpr uint64_t TICKS_PER_STEP = 1000;

void BM_McpStep1000(benchmark::State& state) {
  mcp::ServerState server = bench_server();
  const RequestFile file(R"({"id":1,"method":"tools/call","params":{"name":"step",)"
                         R"("arguments":{"ticks":1000}}})",
                         1);
  for (auto _ : state) file.serve(server);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(TICKS_PER_STEP));  // ticks/s
  bench::label_with_digest(state, server.runner.world);
}
BENCHMARK(BM_McpStep1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The step against its floor (vs_floor): before each step the World is copied, and after it the
// copy is ticked as often, bare and untimed, from the same state. Ten steps reach the ticks a
// client's step {ticks: 10000} covers.
void BM_McpStepVsWorldTicks(benchmark::State& state) {
  mcp::ServerState server = bench_server();
  const RequestFile file(R"({"id":1,"method":"tools/call","params":{"name":"step",)"
                         R"("arguments":{"ticks":1000}}})",
                         1);
  double step_seconds = 0.0, floor_seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    sim::World bare = server.runner.world;
    state.ResumeTiming();
    step_seconds += bench::seconds_of([&] { file.serve(server); });
    state.PauseTiming();
    floor_seconds += bench::seconds_of([&] {
      for (uint64_t i = 0; i < TICKS_PER_STEP; ++i) bare.tick(true, true);
    });
    if (bare.state_hash() != server.runner.world.state_hash()) {
      state.SkipWithError("the bare ticks left another world than the step");
    }
    state.ResumeTiming();
  }
  bench::report_floor(state, step_seconds, floor_seconds);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(TICKS_PER_STEP));
  bench::label_with_digest(state, server.runner.world);
}
BENCHMARK(BM_McpStepVsWorldTicks)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same ticks without the server around them.
void BM_BareTickActive1000(benchmark::State& state) {
  mcp::ServerState server = bench_server();
  for (auto _ : state) {
    for (uint64_t i = 0; i < TICKS_PER_STEP; ++i)
      app::tick_active(server.runner, true, false, true);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(TICKS_PER_STEP));
  bench::label_with_digest(state, server.runner.world);
}
BENCHMARK(BM_BareTickActive1000)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr size_t REQUESTS_PER_FILE = 1000;

// Requests per second of one kind of request line.
void run_requests(benchmark::State& state, const std::string& line) {
  mcp::ServerState server = bench_server();
  const RequestFile file(line, REQUESTS_PER_FILE);
  for (auto _ : state) file.serve(server);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(REQUESTS_PER_FILE));
}

void BM_McpPing(benchmark::State& state) { run_requests(state, R"({"id":1,"method":"ping"})"); }
BENCHMARK(BM_McpPing)->Unit(benchmark::kMillisecond);

void BM_McpColonyStatus(benchmark::State& state) {
  run_requests(state, R"({"id":1,"method":"tools/call","params":{"name":"colony_status"}})");
}
BENCHMARK(BM_McpColonyStatus)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_McpToolsList(benchmark::State& state) {
  run_requests(state, R"({"id":1,"method":"tools/list"})");
}
BENCHMARK(BM_McpToolsList)->Unit(benchmark::kMillisecond);

}  // namespace
