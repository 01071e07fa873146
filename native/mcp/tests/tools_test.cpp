/*
 * Sends tool calls to an MCP server state and checks both the reply and what the call leaves
 * behind in that state. A test that changes something builds its own ServerState, while the
 * reading ones share a single state. Replies are compared as exact error lines or unpacked from
 * the result's text, which is itself JSON. The middle tests make allocations fail during a change,
 * a save or the building of a reply, then check which session is still served. A few tests skip
 * the request layer and call helpers such as read_u64_arg or summarise_health on hand-made input.
 */
#include "tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <new>
#include <optional>
#include <sstream>
#include <string>

#include "colony_status.h"
#include "long_tests.h"
#include "performance_tools.h"
#include "server_fixture.h"
#include "session_tick.h"
#include "support/allocation_counter.h"

namespace velmora::mcp {
namespace {

// The response line of a tools/call with id 1.
std::string error_line(const std::string& message) {
  // The message is pasted in as it stands, so one that holds quotes or newlines must arrive
  // already escaped for JSON. The comparison is on bytes, hence the sorted keys and the lack of
  // spaces.
  return R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":")" + message +
         R"(","type":"text"}],"isError":true}})";
}

// The text of a successful result, read back as JSON.
Json success_payload(const std::string& line) {
  const Json response = Json::parse(line);
  // Success is marked by the absence of isError, not by a false value, and content is the only
  // member of the result. These checks do not stop the helper: for a refused call the last parse
  // then throws as well, since the error text is not JSON.
  EXPECT_FALSE(response["result"].contains("isError")) << line;
  EXPECT_EQ(response["result"].size(), 1u) << line;
  return Json::parse(response["result"]["content"][0]["text"].get<std::string>());
}

// Returns the text unparsed, for tests that care about indentation, key order or exact digits,
// which a parse would lose.
std::string success_text(const std::string& line) {
  return Json::parse(line)["result"]["content"][0]["text"].get<std::string>();
}

// Binary mode keeps line endings as they are on disk. A file that cannot be opened gives an empty
// string, so the caller has to check for that.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Shared by the tests that only read.
ServerState& startup_state() {
  // Built on first use and kept until the process ends. A test that advanced this state would
  // break others that use it, such as those expecting tick 0.
  static ServerState state = test_server_state();
  return state;
}

TEST(ToolsList, EqualsTheCatalogueByteForByte) {
  const std::string golden = read_file(VELMORA_MCP_GOLDEN_DIR "/tools_list.json");
  // Tells an unreadable golden file apart from a catalogue that differs.
  ASSERT_FALSE(golden.empty());
  // The golden file ends in a newline and the response line does not, so one is added. The stray
  // params member must not alter the answer.
  EXPECT_EQ(respond(startup_state(), R"({"id":1,"method":"tools/list","params":{"x":1}})") + "\n",
            golden);
}

// Names match exactly, so neither "Step" nor "step " finds the tool. Arguments that are not an
// object count as having no ticks, and step then complains about the missing minimum instead of
// the type. Sharing the start-up state is fine because none of these calls gets as far as a
// change.
TEST(ToolsCall, NameAndArgumentErrors) {
  ServerState& state = startup_state();
  const struct {
    // Text placed straight after the method member. It brings its own leading comma, so an empty
    // string makes a request with no params at all.
    std::string params;
    std::string message;
  } cases[] = {
      {"", "tools/call requires a string name"},
      {R"(,"params":[])", "tools/call requires a string name"},
      {R"(,"params":{"name":7})", "tools/call requires a string name"},
      {R"(,"params":{"arguments":{}})", "tools/call requires a string name"},
      {R"(,"params":{"name":"Step"})", "unknown Velmora MCP tool: Step"},
      {R"(,"params":{"name":"step "})", "unknown Velmora MCP tool: step "},
      {R"(,"params":{"name":"snapshot","arguments":{"max_ants":-1}})",
       "max_ants must be a non-negative integer"},
      {R"(,"params":{"name":"step"})", "ticks must be at least 1"},
      {R"(,"params":{"name":"step","arguments":"ticks=5"})", "ticks must be at least 1"},
      {R"(,"params":{"name":"step","arguments":[5]})", "ticks must be at least 1"},
      {R"(,"params":{"name":"step","arguments":{"ticks":0,"other":1}})",
       "ticks must be at least 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(respond(state, R"({"id":1,"method":"tools/call")" + c.params + "}"),
              error_line(c.message));
  }
}

// The kind the parser gave the number decides, not its value: 3.0 and 1e3 are whole but stored as
// floats, so both are refused. The largest 64-bit value is a proper unsigned integer and therefore
// fails on the limit instead. A null is refused too; only a missing key gives the default.
TEST(ReadU64Arg, AcceptsOnlyUnsignedIntegersUpToTheLimit) {
  const struct {
    std::string args;
    std::string error;  // empty: accepted
    uint64_t value;
  } cases[] = {
      {"{}", "", 7},  // the default, not tested against the limit
      {R"({"ticks":0})", "", 0},
      {R"({"ticks":10000})", "", 10000},
      {R"({"ticks":10001})", "ticks must not exceed 10000", 0},
      {R"({"ticks":18446744073709551615})", "ticks must not exceed 10000", 0},
      {R"({"ticks":-1})", "ticks must be a non-negative integer", 0},
      {R"({"ticks":2.5})", "ticks must be a non-negative integer", 0},
      {R"({"ticks":3.0})", "ticks must be a non-negative integer", 0},
      {R"({"ticks":1e3})", "ticks must be a non-negative integer", 0},
      {R"({"ticks":"3"})", "ticks must be a non-negative integer", 0},
      {R"({"ticks":null})", "ticks must be a non-negative integer", 0},
      {R"({"ticks":true})", "ticks must be a non-negative integer", 0},
      {R"({"ticks":[3]})", "ticks must be a non-negative integer", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto args = parse_json_strict(c.args);
    ASSERT_TRUE(args);
    // The default 7 occurs nowhere else in the table as an accepted value, so getting it back
    // proves that the default was used.
    const auto got = read_u64_arg(*args, "ticks", 7);
    if (c.error.empty()) {
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, c.value);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.error);
    }
  }
}

TEST(StepTool, ArgumentErrorsComeBeforeTheModeAndChangeNothing) {
  ServerState state = test_server_state();
  // Replacing only the scenario switches the mode and leaves the world in place. Under a Real
  // scenario a valid count is refused as well, so the wording of each refusal shows which check
  // came first: only ticks of 1 reaches the mode check.
  state.runner.scenario = app::default_world_setup();  // a Real world
  const uint64_t tick = state.runner.world.site.tick;
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {R"({"ticks":10001})", "ticks must not exceed 10000"},
      {R"({"ticks":-1})", "ticks must be a non-negative integer"},
      {R"({"ticks":2.5})", "ticks must be a non-negative integer"},
      {R"({"ticks":3.0})", "ticks must be a non-negative integer"},
      {R"({"ticks":"3"})", "ticks must be a non-negative integer"},
      {R"({})", "ticks must be at least 1"},
      {R"({"ticks":0})", "ticks must be at least 1"},
      {R"({"ticks":1})",
       "Real mode locks exact tick advancement; use the wall-clock scheduler or create a "
       "Sandbox scenario"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(call(state, "step", c.args), error_line(c.message));
  }
  EXPECT_EQ(state.runner.world.site.tick, tick);
  // The generation rises with each published snapshot, so 0 shows that no refused call got as far
  // as publishing.
  EXPECT_EQ(state.runner.snapshot_generation, 0u);
}

TEST(StepTool, AdvancesByTheTimeRate) {
  ServerState state = test_server_state();
  const Json one = success_payload(call(state, "step", R"({"ticks":3})"));
  EXPECT_EQ(one["ticksAdvanced"], 3u);
  EXPECT_EQ(one["status"]["tick"], 3u);
  EXPECT_EQ(one["status"]["revision"], state.runner.snapshot_generation);

  // Paused: every call still runs and publishes, the world stays.
  state.runner.time_rate = app::RATE_PAUSED;
  const Json paused = success_payload(call(state, "step", R"({"ticks":5})"));
  // ticksAdvanced repeats the count that was asked for. It reads 5 here although the world's tick
  // stays at 3.
  EXPECT_EQ(paused["ticksAdvanced"], 5u);
  EXPECT_EQ(paused["status"]["tick"], 3u);
  EXPECT_EQ(paused["status"]["revision"], one["status"]["revision"].get<uint64_t>() + 5);

  // Half speed: the remainder carries from one call to the next.
  state.runner.time_rate = app::RATE_HALF;
  const Json first = success_payload(call(state, "step", R"({"ticks":1})"));
  const Json second = success_payload(call(state, "step", R"({"ticks":1})"));
  // Two half ticks make one whole tick: the first call leaves the world at 3 and the second brings
  // it to 4. Together with the next check, the sum of 7 fixes the first reading at 3.
  EXPECT_EQ(first["status"]["tick"].get<uint64_t>() + second["status"]["tick"].get<uint64_t>(),
            3u + 4u);
  EXPECT_EQ(second["status"]["tick"], 4u);
}

TEST(ResetTool, RefusesAnythingButAnUnsignedIntegerSeed) {
  ServerState state = test_server_state();
  const std::string before = call(state, "colony_status");
  // 1e3 is a whole number but parsed as a float, and "Seed" is a different key from "seed", so
  // both fail in the same way as a missing seed.
  for (const std::string args : {R"({})", R"({"seed":-1})", R"({"seed":1.5})", R"({"seed":"7"})",
                                 R"({"seed":1e3})", R"({"seed":null})", R"({"Seed":7})"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(call(state, "reset", args), error_line("reset requires a non-negative integer seed"));
  }
  // The whole status text is compared, so a refused reset may not even move the revision.
  EXPECT_EQ(call(state, "colony_status"), before);

  // 2^64-1 has no exact double, so a seed that passed through floating point on its way would come
  // back changed.
  const Json status = success_payload(call(state, "reset", R"({"seed":18446744073709551615})"));
  EXPECT_EQ(status["seed"], std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(state.seed, std::numeric_limits<uint64_t>::max());
}

TEST(ResetTool, SameSeedGivesTheSameWorldInEveryState) {
  // Shorter under the sanitizers, where a tick of the default world costs about 50 ms.
  const uint64_t ticks = velmora::test::long_test_size<uint64_t>(200, 20);
  const std::string step_args = "{\"ticks\":" + std::to_string(ticks) + "}";
  ServerState state = test_server_state();
  const std::string first = call(state, "reset", R"({"seed":42})");
  // The session is moved on before the second reset, so that the reset has something to undo. Had
  // the world stayed fresh, a reset that did nothing could pass.
  const std::string first_step = call(state, "step", step_args);
  state.runner.time_rate = app::RATE_PAUSED;  // nothing of the old runner may survive
  state.terminal.next_sequence = 99;
  const std::string second = call(state, "reset", R"({"seed":42})");
  // Compares the complete reply, so the revision and the other counters must restart too, not only
  // the world.
  EXPECT_EQ(second, first);
  EXPECT_EQ(state.runner.time_rate, app::RATE_1X);
  EXPECT_EQ(state.terminal.next_sequence, 1u);
  const std::string second_step = call(state, "step", step_args);
  EXPECT_EQ(success_payload(second_step)["status"]["stateHash"],
            success_payload(first_step)["status"]["stateHash"]);
  EXPECT_EQ(success_payload(second_step)["status"]["tick"], ticks);

  // A separate server, as a second process would be.
  ServerState other = test_server_state();
  // This state shares no history with the first, so equal replies mean that the seed alone
  // determines the world.
  EXPECT_EQ(call(other, "reset", R"({"seed":42})"), first);
  EXPECT_EQ(call(other, "step", step_args), second_step);
  // A different seed must give a different hash; otherwise the equalities above would also hold
  // for a constant one.
  EXPECT_NE(success_payload(first)["stateHash"],
            success_payload(call(other, "reset", R"({"seed":43})"))["stateHash"]);
}

TEST(ResetTool, KeepsTheSaveDirectory) {
  app::AutostartBackend autostart = quiet_autostart();
  // Reports autostart as enabled so that the flag has a value worth keeping. The test then sees it
  // come through the reset.
  autostart.is_enabled = [] { return Result<bool, platform::AutostartError>(true); };
  ServerState state = ServerState::start("/tmp/velmora-saves", std::move(autostart));
  // The directory is held both in the state and in its terminal. A reset starts the terminal
  // afresh, so the path has to be handed over to the new one, or later saves would lose their
  // place.
  EXPECT_EQ(state.terminal.save_dir, std::filesystem::path("/tmp/velmora-saves"));
  (void)call(state, "reset", R"({"seed":1})");
  EXPECT_EQ(state.save_dir, std::filesystem::path("/tmp/velmora-saves"));
  EXPECT_EQ(state.terminal.save_dir, std::filesystem::path("/tmp/velmora-saves"));
  EXPECT_TRUE(state.terminal.autostart_enabled);
  EXPECT_FALSE(test_server_state().terminal.save_dir.has_value());
}

// A change that runs out of memory midway may leave the session's stores disagreeing, so from then
// on every tool that reads or changes the world is refused with one text while the others answer,
// until a load, a new scenario or a reset replaces the session.
TEST(IncompleteWorld, OnlyAReplacedSessionIsServedAgain) {
  const struct {
    const char* tool;  // the change that runs out of memory
    const char* args;
    // Counted from 1, starting when the fault is armed. The cases fail at different depths, from
    // the very first request of a step to the 60th of a command that also runs ticks.
    size_t nth;  // its request that fails
    const char* replacement;
    const char* replacement_args;
  } cases[] = {
      {"step", R"({"ticks":3})", 1, "reset", R"({"seed":5})"},
      {"step", R"({"ticks":3})", 40, "load", R"({"name":"kept"})"},
      {"run_command", R"({"command":"advance 2"})", 20, "create_scenario",
       R"({"world_seed":5,"mode":"sandbox"})"},
      {"run_command", R"({"command":"food 10,12","ticks":2})", 60, "load", R"({"name":"kept"})"},
  };
  // Reading tools are here as well as changing ones, and so is save, which would otherwise store
  // the damaged session. A run_command that advances no ticks is refused too.
  const struct {
    const char* tool;
    const char* args;
  } refused[] = {
      {"colony_status", "{}"},
      {"colonies", "{}"},
      {"snapshot", "{}"},
      {"inspect_tile", R"({"x":1,"y":1})"},
      {"performance_metrics", "{}"},
      {"step", R"({"ticks":1})"},
      {"run_command", R"({"command":"status","ticks":0})"},
      {"save", R"({"name":"other"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tool << " " << c.args << " fails at " << c.nth);
    ServerState state = test_server_state();
    // Stored while the session is still whole, so that the cases recovering through load have
    // something to return to.
    ASSERT_EQ(success_payload(call(state, "save", R"({"name":"kept"})"))["terminal"]["title"],
              "Save stored");
    // Built before the fault is armed, so parsing the arguments does not use up any of the counted
    // requests.
    const Json request{{"name", c.tool}, {"arguments", Json::parse(c.args)}};
    {
      test::AllocationFault fault;
      fault.arm(c.nth);
      // Enters call_tool directly to see the exception leave the tool itself, not a reply made
      // from it.
      EXPECT_THROW((void)call_tool(state, request), std::bad_alloc);
      // Confirms that the failure was the injected one. A change needing fewer than nth requests
      // would never meet it.
      EXPECT_TRUE(fault.fired());
    }
    // The fault's scope has ended here, so these refusals come from the state the failed change
    // left behind, not from a further lack of memory.
    for (const auto& r : refused) {
      SCOPED_TRACE(r.tool);
      EXPECT_EQ(call(state, r.tool, r.args), error_line(std::string(WORLD_INCOMPLETE)));
    }
    EXPECT_EQ(respond(state, R"({"id":1,"method":"ping"})"),
              R"({"id":1,"jsonrpc":"2.0","result":{}})");
    EXPECT_TRUE(
        Json::parse(respond(state, R"({"id":1,"method":"tools/list"})")).contains("result"));
    (void)success_payload(call(state, "species_registry"));
    (void)success_payload(call(state, "scenario_schema"));

    const Json replaced = success_payload(call(state, c.replacement, c.replacement_args));
    const Json status = success_payload(call(state, "colony_status"));
    // A load answers with a terminal entry and the status beside it, while reset and
    // create_scenario answer with the status itself. Either way the status must equal what
    // colony_status says next.
    if (std::string(c.replacement) == "load") {
      EXPECT_EQ(replaced["terminal"]["title"], "Save loaded");
      EXPECT_EQ(replaced["status"], status);
    } else {
      EXPECT_EQ(replaced, status);
    }
    (void)success_payload(call(state, "step", R"({"ticks":1})"));
  }
}

// In an incomplete session the load is the way out: the queued commands of the session it leaves
// do not hold it back, the saves made in it are kept, and a load that finds no save says why and
// leaves the refusal in force.
TEST(IncompleteWorld, ALoadIsNotHeldBackByTheSessionItReplaces) {
  ServerState state = test_server_state();
  const Json kept = success_payload(call(state, "save", R"({"name":"kept"})"));
  // With ticks at 0 the command is queued but not run, which leaves the session with work pending
  // when the load arrives.
  ASSERT_EQ(success_payload(call(state, "run_command",
                                 R"({"command":"overlay oxygen","ticks":0})"))["terminal"]["title"],
            "Command queued");
  // As a change that stopped midway leaves it.
  state.runner.world_incomplete = true;

  // The reply joins the load's own reason and the refusal text with a newline. Quotes and newline
  // are written in escaped form because error_line does no escaping.
  EXPECT_EQ(call(state, "load", R"({"name":"missing"})"),
            error_line("Use `save \\\"name\\\"` to create a durable save slot\\n" +
                       std::string(WORLD_INCOMPLETE)));
  EXPECT_EQ(call(state, "colony_status"), error_line(std::string(WORLD_INCOMPLETE)));

  const Json loaded = success_payload(call(state, "load", R"({"name":"kept"})"));
  EXPECT_EQ(loaded["terminal"]["title"], "Save loaded");
  // The hash is that of the moment of saving, so nothing from the abandoned session has leaked
  // into the loaded world.
  EXPECT_EQ(loaded["status"]["stateHash"], kept["status"]["stateHash"]);
  EXPECT_EQ(success_payload(call(state, "colony_status")), loaded["status"]);
}

// A save that runs out of memory is a failed save: the terminal says "Save rejected", the backend
// log gives the cause, and the session it would have written is still the one in use.
TEST(SaveOutOfMemory, IsRefusedAndKeepsTheSession) {
  // Both variants must end alike: a waiting command may neither hide the failed save nor be lost
  // from the status compared below.
  for (const bool queued : {false, true}) {
    SCOPED_TRACE(queued ? "with a command queued" : "with nothing queued");
    ServerState state = test_server_state();
    if (queued) {
      ASSERT_EQ(success_payload(call(state, "run_command",
                                     R"({"command":"food 10,12","ticks":0})"))["terminal"]["title"],
                "Command queued");
    }
    // Declared outside the block so that only the call runs under the limit. Parsing the reply
    // happens after the limit is gone.
    std::string line;
    {
      // The encoded world alone is far more than this; the reply is far less.
      const test::AllocationLimit limit(2048 * 1024);
      line = call(state, "save", R"({"name":"kept"})");
    }
    // A rejected save is still a successful tool call without isError; the failure shows only in
    // the terminal's title and severity.
    const Json saved = success_payload(line);
    EXPECT_EQ(saved["terminal"]["title"], "Save rejected");
    EXPECT_EQ(saved["terminal"]["severity"], "Error");
    // back() on an empty log would be undefined, so an empty one has to end the test here.
    ASSERT_FALSE(state.runner.backend_log.empty());
    const app::BackendLogEntry& last = state.runner.backend_log.back();
    EXPECT_EQ(last.message, "backend.save.failed");
    ASSERT_EQ(last.details.size(), 1u);
    EXPECT_EQ(last.details[0].value, causality::FactValue(std::string("out of memory")));
    // Saving only reads the world, so running out of memory here must not mark the session
    // incomplete, unlike a failed step.
    EXPECT_FALSE(state.runner.world_incomplete);
    EXPECT_EQ(success_payload(call(state, "colony_status")), saved["status"]);
    // Nothing was kept under the name, and a save with memory to spare stores it.
    EXPECT_EQ(success_payload(call(state, "load", R"({"name":"kept"})"))["terminal"]["title"],
              "No saved colonies yet");
    EXPECT_EQ(success_payload(call(state, "save", R"({"name":"kept"})"))["terminal"]["title"],
              "Save stored");
  }
}

// A call carried out whose reply cannot be built answers that it was carried out, and the session
// it left is whole: the step's ticks stand, the load's session is the loaded one.
TEST(ReplyNotBuilt, TheCallStandsAndIsSaidToHaveRun) {
  // Runs the same calls without faults to learn the hashes to expect. Its save comes before the
  // step, so the load in the table below goes back to the saved world and gives a hash from before
  // those two ticks.
  ServerState reference = test_server_state();
  ASSERT_EQ(success_payload(call(reference, "save", R"({"name":"kept"})"))["terminal"]["title"],
            "Save stored");
  const Json stepped = success_payload(call(reference, "step", R"({"ticks":2})"));
  // The inner braces make an array holding one object, the usual content shape. There is no
  // isError, because the call itself did take place.
  const std::string not_built =
      Json{{"content", {{{"text", REPLY_NOT_BUILT}, {"type", "text"}}}}}.dump();
  const struct {
    const char* tool;
    const char* args;
    std::string hash;  // of the session the call leaves
  } cases[] = {
      {"step", R"({"ticks":2})", stepped["status"]["stateHash"].get<std::string>()},
      {"load", R"({"name":"kept"})",
       success_payload(call(reference, "load", R"({"name":"kept"})"))["status"]["stateHash"]
           .get<std::string>()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    // How many requests the call makes in all, then a fault at each of the last ones, which
    // build the reply.
    const std::string request = R"({"id":1,"method":"tools/call","params":{"name":")" +
                                std::string(c.tool) + R"(","arguments":)" + c.args + "}}";
    size_t total = 0;
    {
      // Prepared in the same way as the states in the loop below, so that the request numbers
      // counted here also fit there.
      ServerState state = test_server_state();
      (void)call(state, "save", R"({"name":"kept"})");
      test::AllocationFault fault;
      // Requests are numbered from 1, so 0 matches none of them: this run goes through undisturbed
      // and only counts.
      fault.arm(0);
      (void)respond_to_line(state, InputLine{request, false});
      total = fault.requests();
    }
    size_t carried = 0;
    // Tries the last eight requests, from the end backwards: with a total of 500, nth runs from
    // 500 down to 493.
    for (size_t nth = total; nth + 8 > total; --nth) {
      ServerState state = test_server_state();
      (void)call(state, "save", R"({"name":"kept"})");
      // Outlives the block, so the checks on the response run once the fault is gone and may
      // allocate freely.
      std::optional<Json> response;
      {
        test::AllocationFault fault;
        fault.arm(nth);
        response = respond_to_line(state, InputLine{request, false});
      }
      ASSERT_TRUE(response);
      // Not every late fault has to give this reply. Other answers are passed over, and only those
      // saying that the call ran are held to its effects.
      if (!response->contains("result") || (*response)["result"].dump() != not_built) continue;
      ++carried;
      EXPECT_FALSE(state.runner.world_incomplete);
      EXPECT_EQ(success_payload(call(state, "colony_status"))["stateHash"], c.hash);
    }
    // Without this the test would pass even if no fault had ever led to the reply in question.
    EXPECT_GT(carried, 0u);
  }
}

TEST(ColonyStatus, StartUpRecord) {
  ServerState& state = startup_state();
  const std::string line = call(state, "colony_status", R"({"ignored":true})");
  // An unknown argument makes no difference, and reading the status twice gives the same bytes, so
  // the call itself changes nothing that it reports.
  EXPECT_EQ(call(state, "colony_status"), line);
  const Json status = success_payload(line);
  // Pins the number of fields, so adding or dropping one in the record has to be repeated here.
  EXPECT_EQ(status.size(), 30u);
  EXPECT_EQ(status["worldMode"], "legacy-sandbox");
  EXPECT_EQ(status["timeControlsAllowed"], true);
  EXPECT_EQ(status["seed"], 6216458755581821185u);
  EXPECT_EQ(status["overlay"], "None");
  ASSERT_TRUE(status["stateHash"].is_string());
  // The hash travels as a decimal string, since a reader that keeps numbers as doubles would round
  // a 64-bit value.
  EXPECT_EQ(status["stateHash"], std::to_string(state.runner.world.state_hash()));
  EXPECT_EQ(status["tick"], 0u);
  EXPECT_EQ(status["ants"], status["population"]);
  ASSERT_EQ(status["colonies"].size(), 1u);
  EXPECT_EQ(status["colonies"][0].size(), 6u);
  EXPECT_EQ(status["colonies"][0]["active"], true);
  // The seed is written as its exact digits, whatever a reader's number type holds.
  EXPECT_NE(success_text(line).find("\"seed\": 6216458755581821185"), std::string::npos);
}

TEST(ColonyStatus, ModeFollowsTheScenario) {
  ServerState state = test_server_state();
  sim::WorldSetup setup = app::default_world_setup();
  const struct {
    sim::WorldMode mode;
    const char* name;
    bool controls;
  } cases[] = {{sim::WorldMode::Real, "real", false}, {sim::WorldMode::Sandbox, "sandbox", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setup.mode = c.mode;
    // Only the scenario is swapped, on the same state, so the reported mode and the time controls
    // must come from it and not from the world.
    state.runner.scenario = setup;
    const Json status = colony_status_payload(state);
    EXPECT_EQ(status["worldMode"], c.name);
    EXPECT_EQ(status["timeControlsAllowed"], c.controls);
  }
}

// Sets just the fields that the health summary and the class counts look at; the rest keep their
// defaults.
records::AntView ant(float health, float bioburden,
                     records::AntClass c = records::AntClass::Nurse) {
  records::AntView a;
  a.health = health;
  a.bioburden = bioburden;
  a.ant_class = c;
  return a;
}

// The bounds are strict and compared as floats, so exactly 0.6f counts as neither impaired nor
// high. The minimum is capped at 1 but the mean is not: 1.5 and 2.0 give a mean of 1.75 and a
// minimum of 1.0. In doubles, the mean of 0.1f and 0.2f would be about 0.1500000022, not the
// 0.1500000060 expected here. NaN fails each comparison, so it is not counted, yet it turns the
// mean into null.
TEST(ColonyStatus, HealthIsComputedInSinglePrecision) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    std::vector<records::AntView> ants;
    std::string json;
  } cases[] = {
      {"no ants",
       {},
       R"({"highBioburden":0,"impaired":0,"mean":null,"meanBioburden":null,"minimum":null})"},
      {"all above 1",
       {ant(1.5f, 0.0f), ant(2.0f, 0.0f)},
       R"({"highBioburden":0,"impaired":0,"mean":1.75,"meanBioburden":0.0,"minimum":1.0})"},
      // 0.6f is above the double 0.6: it must count as neither.
      {"exactly 0.6",
       {ant(0.6f, 0.6f)},
       R"({"highBioburden":0,"impaired":0,"mean":0.6000000238418579,)"
       R"("meanBioburden":0.6000000238418579,"minimum":0.6000000238418579})"},
      {"just past 0.6",
       {ant(0.59999996f, 0.6000001f)},
       R"({"highBioburden":1,"impaired":1,"mean":0.5999999642372131,)"
       R"("meanBioburden":0.6000000834465027,"minimum":0.5999999642372131})"},
      // A single-precision mean: 0.1f + 0.2f summed in float, divided by 2.0f.
      {"float sum",
       {ant(0.1f, 0.0f), ant(0.2f, 0.0f)},
       R"({"highBioburden":0,"impaired":2,"mean":0.15000000596046448,"meanBioburden":0.0,)"
       R"("minimum":0.10000000149011612})"},
      {"NaN never the minimum",
       {ant(nan, nan), ant(0.5f, 0.0f)},
       R"({"highBioburden":0,"impaired":1,"mean":null,"meanBioburden":null,"minimum":0.5})"},
      {"infinite",
       {ant(-inf, inf)},
       R"({"highBioburden":1,"impaired":1,"mean":null,"meanBioburden":null,"minimum":null})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dump_compact(summarise_health(c.ants).to_json()), c.json);
  }
}

TEST(ColonyStatus, ClassCountsListOnlyLabelsThatOccur) {
  records::FrameSnapshot frame;
  // An empty frame still gives the three groups, each as an empty object, so a reader need not
  // test for their presence.
  EXPECT_EQ(dump_compact(class_counts_json(frame)), R"({"ants":{},"brood":{},"items":{}})");

  // A frame holds its rows through shared pointers to const vectors, so the test swaps in a new
  // vector instead of editing the old one.
  frame.ants = std::make_shared<const std::vector<records::AntView>>(
      std::vector{ant(1.0f, 0.0f, records::AntClass::Queen)});
  EXPECT_EQ(dump_compact(class_counts_json(frame)["ants"]), R"({"Queen":1})");

  std::vector<records::AntView> ants;
  for (auto c : {records::AntClass::CareWorker, records::AntClass::VentilationWorker,
                 records::AntClass::CareWorker, records::AntClass::SanitationWorker}) {
    ants.push_back(ant(1.0f, 0.0f, c));
  }
  std::vector<records::BroodRow> brood(4);
  brood[0].stage = sim::BroodStage::Egg;
  brood[1].stage = sim::BroodStage::Egg;
  // The alate flag changes the label, not the stage: two eggs, one of them alate, are counted
  // under separate keys.
  brood[1].alate = true;
  brood[2].stage = sim::BroodStage::Pupa;
  brood[3].stage = sim::BroodStage::Larva;
  brood[3].alate = true;
  std::vector<records::ItemRow> items(3);
  // Labels need not follow the enumerator names: Honeydew is shown as "Aphid herd" and FoodSeed as
  // "Seed resource".
  items[0].kind = sim::ItemKind::Honeydew;
  items[1].kind = sim::ItemKind::AlateMale;
  items[2].kind = sim::ItemKind::FoodSeed;
  frame.ants = std::make_shared<const std::vector<records::AntView>>(std::move(ants));
  frame.brood = std::make_shared<const std::vector<records::BroodRow>>(std::move(brood));
  frame.items = std::make_shared<const std::vector<records::ItemRow>>(std::move(items));
  // Keys in byte order: upper case before lower, "Alate egg" before "Egg".
  EXPECT_EQ(dump_compact(class_counts_json(frame)),
            R"({"ants":{"Care worker":2,"Sanitation worker":1,"Ventilation worker":1},)"
            R"("brood":{"Alate egg":1,"Alate larva":1,"Egg":1,"Pupa":1},)"
            R"("items":{"Alate male":1,"Aphid herd":1,"Seed resource":1}})");
}

TEST(ColonyStatus, NonFiniteQueenConditionIsNull) {
  EXPECT_EQ(f32_json(std::numeric_limits<float>::quiet_NaN()), nullptr);
  EXPECT_EQ(f32_json(-std::numeric_limits<float>::infinity()), nullptr);
  // The float is widened to a double before printing, so the digits are those of the nearest
  // single-precision value and not a tidy 0.7.
  EXPECT_EQ(dump_compact(f32_json(0.7f)), "0.699999988079071");
}

TEST(ColoniesTool, DefaultWorldHasOneSharedEcosystemRow) {
  // The arguments are a bare JSON string, which this tool must accept since it takes nothing from
  // them.
  const Json payload = success_payload(call(startup_state(), "colonies", R"("x")"));
  EXPECT_EQ(dump_compact(payload),
            R"({"activeColonyId":1,"colonies":[{"active":true,"founderLineage":null,"id":1,)"
            R"("introduced":false,"label":"Colony 1","seed":6216458755581821185}],)"
            R"("mode":"shared-ecosystem"})");
}

TEST(FixedTools, SpeciesRegistryText) {
  // The two-space layout is part of what is compared. Fractional days such as 16.7 are floats
  // widened to doubles, hence their long digits.
  EXPECT_EQ(success_text(call(startup_state(), "species_registry", "null")),
            R"({
  "note": "Candidate species remain unavailable until their complete profile passes the admission gate (see docs/research).",
  "species": [
    {
      "availability": "admitted",
      "brood_reference_temperature_c": 25.0,
      "code": "lasius-niger",
      "display_name": "Black garden ant",
      "egg_development_days": 16.700000762939453,
      "evidence_id": "species-profile-evidence:lasius-niger:v5",
      "id": "lasius_niger",
      "larva_development_days": 10.199999809265137,
      "profile_version": 5,
      "pupa_development_days": 14.5,
      "rejection_reason": null,
      "scientific_name": "Lasius niger"
    }
  ]
})");
}

TEST(FixedTools, ScenarioSchemaText) {
  const std::string expected = R"({
  "primary": {
    "foundingModes": [
      "claustral",
      "established"
    ],
    "nestPlacement": "automatic starter chamber only",
    "species": [
      "lasius_niger"
    ]
  },
  "rivals": {
    "allowed": true,
    "automaticIntroduction": false,
    "placement": "explicit nest_site {x,y}; y must equal the starter depth and nests must not overlap or cross surface water"
  },
  "site": {
    "mode": [
      "real",
      "sandbox"
    ],
    "modeDefault": "real",
    "startTick": "sandbox-only u64",
    "worldSeed": "u64"
  }
})";
  // The schema is fixed text, so arguments of different shapes must all give the same bytes.
  for (const std::string args : {"{}", R"({"a":1})", R"("text")"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(success_text(call(startup_state(), "scenario_schema", args)), expected);
  }
}

TEST(PerformanceTools, MetricsAreZeroBeforeAnyTick) {
  // Depends on the shared state never having been stepped by another test.
  const Json payload = success_payload(call(startup_state(), "performance_metrics"));
  EXPECT_EQ(payload["tick"], 0u);
  ASSERT_EQ(payload["lastStep"].size(), 9u);
  for (const auto& [key, value] : payload["lastStep"].items()) {
    SCOPED_TRACE(key);
    EXPECT_EQ(value, 0u);
  }
}

// The pair is seconds and nanoseconds. For {2, 1999} the seconds give 2000000 and 1999 / 1000
// drops to 1, making 2000001.
TEST(PerformanceTools, MicrosDropTheRemainder) {
  EXPECT_EQ(to_micros({0, 999}), 0u);
  EXPECT_EQ(to_micros({2, 1'999}), 2'000'001u);
  EXPECT_EQ(to_micros({0, 999'999'999}), 999'999u);
}

TEST(PerformanceTools, ProfileOfOneTickLeavesTheLiveWorld) {
  ServerState state = test_server_state();
  const std::string status = call(state, "colony_status");
  const Json payload = success_payload(call(state, "performance_profile", R"({"ticks":1})"));
  EXPECT_EQ(payload["seed"], DEFAULT_SERVER_SEED);
  // The warm-up ticks are run in addition to the sampled ones and are not counted among them.
  EXPECT_EQ(payload["warmupTicks"], 64u);
  EXPECT_EQ(payload["sampledTicks"], 1u);
  EXPECT_EQ(payload["isolated"], true);
  EXPECT_GT(payload["antCount"], 0u);
  EXPECT_GT(payload["world"]["width"], 0u);
  for (const char* group : {"totalStepUs", "simulationUs", "snapshotBuildUs"}) {
    SCOPED_TRACE(group);
    const Json& g = payload[group];
    // With a single sample each percentile has to be that sample, so all of them equal the
    // maximum.
    EXPECT_EQ(g["p50"], g["max"]);
    EXPECT_EQ(g["p95"], g["max"]);
    EXPECT_EQ(g["p99"], g["max"]);
  }
  // The profile ran 65 ticks in a world of its own, so the live status must still match to the
  // byte.
  EXPECT_EQ(call(state, "colony_status"), status);
}

TEST(PerformanceTools, ProfileChecksInOrder) {
  ServerState state = test_server_state();
  // As with step, the Real scenario lets the wording show the order: the argument is judged first,
  // and the mode only once the count is valid.
  state.runner.scenario = app::default_world_setup();  // a Real world
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {R"({"ticks":10001})", "ticks must not exceed 10000"},
      {R"({"ticks":1.0})", "ticks must be a non-negative integer"},
      {R"({})", "ticks must be at least 1"},
      {R"({"ticks":1})", "performance_profile advances exact ticks and is Sandbox-only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(call(state, "performance_profile", c.args), error_line(c.message));
  }
  // The metrics still answer in a Real world.
  EXPECT_NE(call(state, "performance_metrics").find("\"lastStep"), std::string::npos);
}

}  // namespace
}  // namespace velmora::mcp
