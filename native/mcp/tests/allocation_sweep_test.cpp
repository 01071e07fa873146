// Memory running out at every point of one request of each kind that takes memory: the request
// is run again and again from the same world, its nth allocation failed for every n in turn, each
// run in a process forked from the one that holds that world. Each time the server answers; an
// answer is an error or the truth; and the world it leaves is the one it had or, after a change
// that stopped midway, one that refuses every read and change until a load, a new scenario or a
// reset replaces it.

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "causal_store.h"
#include "clocks.h"
#include "long_tests.h"
#include "server_fixture.h"
#include "session_tick.h"
#include "support/allocation_counter.h"
#include "tools.h"

namespace velmora::mcp {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view OUT_OF_MEMORY = "internal error: out of memory";
// The start of every refusal of an incomplete world, whatever the way out it names.
constexpr std::string_view INCOMPLETE = "the world was left incomplete";
// Failing n that a sweep describes in full; the others are only listed.
constexpr size_t DESCRIBED_FAILURES = 3;
// The seed of the reset that shows an incomplete world can be replaced.
constexpr uint64_t RESET_SEED = 5;

// A wall clock stopped at one instant, so that what a record or a save stamps with the time, and
// so the allocations made for it, are the same in every run.
platform::Clocks stopped_clocks() {
  platform::Clocks clocks;
  clocks.unix_time_ms = [] { return uint64_t{1'700'000'000'000}; };
  clocks.local_now = [] { return std::optional<platform::LocalTime>(); };
  return clocks;
}

std::string tool_line(const std::string& tool, const std::string& args) {
  return R"({"id":1,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)" + args +
         "}}";
}

// One response as a client reads it.
struct Answer {
  // Refused: a success whose terminal reply is an error, as a failed save or load answers.
  enum class Kind : uint8_t { Success, Refused, ToolError, RpcError };
  Kind kind = Kind::RpcError;
  std::string text;  // the tool result's text, or the JSON-RPC error's message
};

Answer read_answer(const Json& response) {
  if (const auto error = response.find("error"); error != response.end()) {
    return {Answer::Kind::RpcError, error->value("message", std::string())};
  }
  const Json& result = response["result"];
  std::string text = result["content"][0]["text"].get<std::string>();
  if (result.value("isError", false)) return {Answer::Kind::ToolError, std::move(text)};
  const Json payload = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  const bool refused = payload.is_object() && payload.contains("terminal") &&
                       payload["terminal"].value("severity", std::string()) == "Error";
  return {refused ? Answer::Kind::Refused : Answer::Kind::Success, std::move(text)};
}

Answer answer_to(ServerState& state, const std::string& tool, const std::string& args = "{}") {
  return read_answer(Json::parse(call(state, tool, args)));
}

std::string json_text(const Json& args) { return args.dump(); }

// A folder of the sweep's own for its saves, removed with everything in it.
struct TempSaveDir {
  fs::path dir;
  TempSaveDir() {
    std::string pattern = (fs::temp_directory_path() / "velmora-sweep-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
    dir = pattern;
  }
  ~TempSaveDir() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  TempSaveDir(const TempSaveDir&) = delete;
  TempSaveDir& operator=(const TempSaveDir&) = delete;
};

// The world a request starts from.
enum class Start : uint8_t {
  Fixture,      // the fixture save loaded
  ArchiveEdge,  // the fixture save loaded and stepped to the tick before its store archives
  Running,      // another save loaded, the session the fixture save is loaded beside
};

// What a request that failed may leave.
enum class Failed : uint8_t {
  AsBefore,           // a load, a read or a save: the world exactly as it was
  AsBeforeOrGivenUp,  // a change: as it was, or refused until replaced
};

struct SweptRequest;
void PrintTo(const SweptRequest& request, std::ostream* out);

struct SweptRequest {
  const char* what;
  Start start;
  std::string tool;
  std::string args;
  Failed failed;
  // At most this many faults in the normal build and in the sanitizer build: a request with more
  // allocations than that fails every stride-th one and its last. Each bound is set from the
  // time one run of the request takes.
  size_t faults_full;
  size_t faults_short;
};

void PrintTo(const SweptRequest& request, std::ostream* out) { *out << request.what; }

// The saves every request starts from, built once through the tools: three colonies, two of them
// dormant since a switch parked them, each with history of its own, an upgrade placed, and the
// active colony's history long enough that part of it lies in archive blocks.
class SweepWorlds {
 public:
  static SweepWorlds& get() {
    static SweepWorlds worlds;
    return worlds;
  }

  // A new session holding the start's world. The session is new, not only its world, since a
  // load keeps some of the session it replaces (its frame count, which colony_status shows).
  void restore(ServerState& state, Start start) const {
    state = test_server_state(saves_.dir);
    state.runner.clocks = stopped_clocks();
    const char* save = start == Start::Running ? "running" : "fixture";
    const Answer loaded = answer_to(state, "load", json_text(Json{{"name", save}}));
    ASSERT_EQ(loaded.kind, Answer::Kind::Success) << loaded.text;
    if (start == Start::ArchiveEdge) {
      const Answer stepped = answer_to(state, "step", json_text(Json{{"ticks", edge_ticks}}));
      ASSERT_EQ(stepped.kind, Answer::Kind::Success) << stepped.text;
    }
  }

  const fs::path& save_dir() const { return saves_.dir; }

  uint64_t edge_ticks = 0;      // ticks after which the next one archives records
  std::string why_command;      // about an ant with retained history
  std::string explain_command;  // of an archived record

 private:
  SweepWorlds() { build(); }

  void build() {
    ServerState state = test_server_state(saves_.dir);
    state.runner.clocks = stopped_clocks();
    const Answer created = answer_to(state, "create_scenario",
                                     R"({"world_seed":11,"mode":"sandbox","rivals":[)"
                                     R"({"id":2,"seed":20,"nest_site":{"x":500,"y":40}},)"
                                     R"({"id":3,"seed":30,"nest_site":{"x":150,"y":40}}]})");
    ASSERT_EQ(created.kind, Answer::Kind::Success) << created.text;
    // Earning the points an upgrade costs would take simulated days.
    state.runner.world.observation_points = 10'000;
    const auto run_applied = [&](const std::string& command) {
      const Answer ran = answer_to(state, "run_command", json_text(Json{{"command", command}}));
      ASSERT_EQ(ran.kind, Answer::Kind::Success) << ran.text;
      ASSERT_EQ(Json::parse(ran.text)["appliedResults"][0]["code"], "Applied") << ran.text;
    };
    run_applied("upgrade buy heater");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    // The first tile, row by row, that an owned heater may stand on.
    constexpr uint8_t HEATER = 2;
    std::optional<std::string> site;
    for (uint16_t y = 0; y < 312 && !site; ++y) {
      for (uint16_t x = 0; x < 554 && !site; ++x) {
        if (state.runner.world.validate_upgrade_placement(HEATER, x, y)) {
          site = std::to_string(x) + "," + std::to_string(y);
        }
      }
    }
    ASSERT_TRUE(site) << "no tile takes a heater";
    run_applied("upgrade place heater " + *site);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    // Each colony lives a while in front, so that the dormant ones carry history of their own.
    for (const char* colony : {"2", "3", "1"}) {
      const Answer switched = answer_to(
          state, "run_command",
          json_text(Json{{"command", std::string("colony switch ") + colony}, {"ticks", 0}}));
      ASSERT_EQ(switched.kind, Answer::Kind::Success) << switched.text;
      ASSERT_EQ(Json::parse(switched.text)["terminal"]["title"], "Colony switched");
      ASSERT_EQ(answer_to(state, "step", R"({"ticks":30})").kind, Answer::Kind::Success);
    }
    const causality::CausalStore& store = state.runner.causal.active_store;
    while (store.archived_count() == 0) {
      ASSERT_EQ(answer_to(state, "step", R"({"ticks":100})").kind, Answer::Kind::Success);
    }
    ASSERT_EQ(answer_to(state, "save", R"({"name":"fixture"})").kind, Answer::Kind::Success);
    ASSERT_EQ(answer_to(state, "step", R"({"ticks":20})").kind, Answer::Kind::Success);
    ASSERT_EQ(answer_to(state, "save", R"({"name":"running"})").kind, Answer::Kind::Success);

    // A loaded store keeps its newest records out of the archive and archives again once they
    // pass a bound: the tick at which that happens is found one tick at a time, each as a step
    // of many ticks runs it, without the reply of a step call for each.
    restore(state, Start::Fixture);
    const causality::CausalStore& loaded = state.runner.causal.active_store;
    const uint64_t archived = loaded.archived_count();
    ASSERT_GT(archived, 0u);
    while (loaded.archived_count() == archived) {
      app::tick_active(state.runner, /*full_frame=*/false, /*ignore_rate=*/false,
                       /*advance=*/true);
      ASSERT_LT(++edge_ticks, 10'000u) << "the loaded store never archives";
    }
    --edge_ticks;

    restore(state, Start::Fixture);
    const causality::CausalStore& store_loaded = state.runner.causal.active_store;
    // The oldest record with a cause: it and its causes lie in the archive.
    causality::CausalRecordIter records = store_loaded.iter();
    const causality::CausalRecord* record = records.next();
    while (record != nullptr && record->causes.empty()) record = records.next();
    ASSERT_NE(record, nullptr);
    explain_command = "explain " + std::to_string(record->seq);
    const Json ants = Json::parse(answer_to(state, "snapshot", R"({"max_ants":1})").text)["ants"];
    ASSERT_FALSE(ants.empty());
    why_command = "why ant " + std::to_string(ants[0]["id"]["generation"].get<uint32_t>()) + ":" +
                  std::to_string(ants[0]["id"]["index"].get<uint32_t>());
    // Both questions find their answer, so the sweep goes through the reading of it.
    for (const std::string& question : {why_command, explain_command}) {
      const Answer answered =
          answer_to(state, "run_command", json_text(Json{{"command", question}, {"ticks", 0}}));
      ASSERT_EQ(answered.kind, Answer::Kind::Success) << answered.text;
      const Json severity = Json::parse(answered.text)["terminal"]["severity"];
      ASSERT_NE(severity, "Warning") << question << ": " << answered.text;
      ASSERT_NE(severity, "Error") << question << ": " << answered.text;
    }
  }

  TempSaveDir saves_;
};

std::string command_args(const std::string& text) {
  return json_text(Json{{"command", text}, {"ticks", 0}});
}

// The request's arguments; why and explain name a subject and a record the fixture holds, so
// theirs are made once the fixture is built, never while the tests are listed.
std::string request_args(const SweptRequest& request) {
  if (request.args == "why") return command_args(SweepWorlds::get().why_command);
  if (request.args == "explain") return command_args(SweepWorlds::get().explain_command);
  return request.args;
}

const SweptRequest SWEPT_REQUESTS[] = {
    {"step", Start::ArchiveEdge, "step", R"({"ticks":1})", Failed::AsBeforeOrGivenUp, 600, 30},
    {"load", Start::Running, "load", R"({"name":"fixture"})", Failed::AsBefore, 300, 30},
    {"save", Start::Fixture, "save", R"({"name":"copy"})", Failed::AsBefore, 600, 60},
    {"run_command", Start::Fixture, "run_command", R"({"command":"food 10,12","ticks":1})",
     Failed::AsBeforeOrGivenUp, 600, 60},
    {"colony_switch", Start::Fixture, "run_command", R"({"command":"colony switch 2","ticks":0})",
     Failed::AsBeforeOrGivenUp, 600, 60},
    {"why", Start::Fixture, "run_command", "why", Failed::AsBefore, 600, 60},
    {"explain", Start::Fixture, "run_command", "explain", Failed::AsBefore, 600, 60},
    {"snapshot", Start::Fixture, "snapshot", R"({"max_ants":64})", Failed::AsBefore, 3000, 300},
};

// How a run in a child process ended: what it wrote, or how it ended when it did not exit whole.
struct ChildEnd {
  std::string output;
  std::string failure;  // empty when the child exited of itself, status 0
};

// Runs `work` in a child process forked from this one, so that each run starts from this
// process's world exactly, allocations and all, and nothing it leaves reaches the next run. What
// `work` returns comes back through a pipe. Under the leak checker the child looks for memory
// lost since the fork before it exits.
template <class Work>
ChildEnd run_in_child(Work&& work) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {{}, "no pipe for the child"};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return {{}, "no child process"};
  }
  if (pid == 0) {
    ::close(pipe_ends[0]);
    int status = 0;
    std::string output;
    try {
      output = work();
    } catch (...) {
      status = 2;
    }
#if defined(__SANITIZE_ADDRESS__)
    if (status == 0 && __lsan_do_recoverable_leak_check() != 0) status = 3;
#endif
    for (size_t written = 0; status == 0 && written < output.size();) {
      const ssize_t n = ::write(pipe_ends[1], output.data() + written, output.size() - written);
      if (n <= 0) status = 4;
      written += n > 0 ? static_cast<size_t>(n) : 0;
    }
    // Neither the test framework's end nor the destructors of this process's statics (the saves'
    // folder among them) belong to the child.
    ::_exit(status);
  }
  ::close(pipe_ends[1]);
  ChildEnd end;
  char buffer[1 << 16];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    end.output.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    end.failure = "the process ended by signal " + std::to_string(WTERMSIG(status));
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end.failure = code == 2   ? "an exception escaped the run"
                  : code == 3 ? "memory was lost (the leak checker's report is above)"
                              : "the run ended with status " + std::to_string(code);
  }
  return end;
}

// What one run of the request without a fault answered and left.
struct Reference {
  size_t allocations = 0;
  std::string text;
  std::string status_after;
};

// The request with its nth allocation failed, in a world the run may spoil: what went wrong with
// the answer or with the world it leaves, or "" when nothing did.
std::string faulted_run(ServerState& state, const InputLine& input, size_t nth,
                        const SweptRequest& request, const Reference& reference,
                        const std::string& status_before) {
  std::optional<Json> response;
  {
    test::AllocationFault fault;
    fault.arm(nth);
    try {
      response = respond_to_line(state, input);
    } catch (...) {
      return "an exception escaped respond_to_line";
    }
  }
  if (!response) return "no response";
  const Answer answer = read_answer(*response);
  const Answer status = answer_to(state, "colony_status");
  if (answer.kind == Answer::Kind::Success) {
    if (answer.text != reference.text && answer.text != REPLY_NOT_BUILT) {
      return "a success that differs from the faultless reply: " + answer.text;
    }
    if (status.text != reference.status_after) {
      return "a success whose world differs from the faultless run's: " + status.text;
    }
    return "";
  }
  if (answer.kind == Answer::Kind::RpcError && answer.text != OUT_OF_MEMORY) {
    return "an internal error other than memory running out: " + answer.text;
  }
  if (status.kind == Answer::Kind::Success && status.text == status_before) return "";
  if (request.failed == Failed::AsBefore || status.kind != Answer::Kind::ToolError ||
      !status.text.starts_with(INCOMPLETE)) {
    return "a failure (" + answer.text +
           ") that left colony_status answering: " + status.text.substr(0, 300);
  }
  const Answer step = answer_to(state, "step", R"({"ticks":1})");
  const Answer reset = answer_to(state, "reset", json_text(Json{{"seed", RESET_SEED}}));
  const Answer after_reset = answer_to(state, "colony_status");
  if (step.kind != Answer::Kind::ToolError || !step.text.starts_with(INCOMPLETE)) {
    return "an incomplete world that still steps: " + step.text.substr(0, 300);
  }
  if (reset.kind != Answer::Kind::Success || after_reset.kind != Answer::Kind::Success) {
    return "an incomplete world that a reset did not replace: " + reset.text + " / " +
           after_reset.text.substr(0, 300);
  }
  return "";
}

class AllocationSweep : public testing::TestWithParam<SweptRequest> {};

TEST_P(AllocationSweep, EveryAllocationFailedInTurnLeavesTheServerAnswering) {
  const SweptRequest& request = GetParam();
  const SweepWorlds& worlds = SweepWorlds::get();
  ASSERT_FALSE(HasFatalFailure());
  const std::string line = tool_line(request.tool, request_args(request));
  const InputLine input{line, false};
  ServerState state = test_server_state(worlds.save_dir());
  worlds.restore(state, request.start);
  ASSERT_FALSE(HasFatalFailure());
  const std::string status_before = answer_to(state, "colony_status").text;
  const uint64_t archived_before = state.runner.causal.active_store.archived_count();

  // The faultless run, in a child too, so that it and every faulted run start from one world.
  const ChildEnd faultless = run_in_child([&] {
    test::AllocationFault fault;
    const std::optional<Json> response = respond_to_line(state, input);
    const size_t allocations = fault.requests();
    if (!response) return std::string();
    return Json{{"allocations", allocations},
                {"response", *response},
                {"status_after", answer_to(state, "colony_status").text},
                {"archived", state.runner.causal.active_store.archived_count()}}
        .dump();
  });
  ASSERT_EQ(faultless.failure, "");
  ASSERT_FALSE(faultless.output.empty()) << "no response";
  const Json ran = Json::parse(faultless.output);
  const Answer expected = read_answer(ran["response"]);
  ASSERT_EQ(expected.kind, Answer::Kind::Success) << expected.text;
  const Reference reference{ran["allocations"].get<size_t>(), expected.text,
                            ran["status_after"].get<std::string>()};
  if (request.start == Start::ArchiveEdge) {
    ASSERT_GT(ran["archived"].get<uint64_t>(), archived_before) << "the step archived nothing";
  }

  const size_t budget =
      std::max<size_t>(1, velmora::test::long_test_size(request.faults_full, request.faults_short));
  const size_t stride = (reference.allocations + budget - 1) / budget;
  // In the test's XML report: how many requests the call makes, and every how many one failed.
  RecordProperty("allocations", std::to_string(reference.allocations));
  RecordProperty("stride", std::to_string(stride));
  std::vector<size_t> failing;
  std::string described;
  for (size_t nth = 1; nth <= reference.allocations;
       nth = nth == reference.allocations ? nth + 1
                                          : std::min(nth + stride, reference.allocations)) {
    const ChildEnd end = run_in_child(
        [&] { return faulted_run(state, input, nth, request, reference, status_before); });
    const std::string problem = end.failure.empty() ? end.output : end.failure;
    if (!problem.empty()) {
      failing.push_back(nth);
      if (failing.size() <= DESCRIBED_FAILURES) {
        described += "\n  n=" + std::to_string(nth) + ": " + problem;
      }
    }
  }
  if (!failing.empty()) {
    std::string list;
    for (const size_t nth : failing) list += " " + std::to_string(nth);
    ADD_FAILURE() << request.what << ": " << failing.size() << " of the failed allocations (of "
                  << reference.allocations << ", stride " << stride << ") went wrong:" << described
                  << "\n  every failing n:" << list;
  }
}

INSTANTIATE_TEST_SUITE_P(OneOfEachKind, AllocationSweep, testing::ValuesIn(SWEPT_REQUESTS),
                         [](const testing::TestParamInfo<SweptRequest>& row) {
                           return std::string(row.param.what);
                         });

}  // namespace
}  // namespace velmora::mcp
