#include "session_tools.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "causal_store.h"
#include "server_fixture.h"
#include "tools.h"

namespace velmora::mcp {
namespace {

namespace fs = std::filesystem;

// A save folder of the test's own inside a parent folder of its own, so that a name that tries
// to leave the save folder can be seen landing next to it.
struct TempSaveDir {
  fs::path parent;
  fs::path dir;
  TempSaveDir() {
    std::string pattern = (fs::temp_directory_path() / "velmora-session-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
    parent = pattern;
    dir = parent / "saves";
    fs::create_directory(dir);
  }
  ~TempSaveDir() {
    std::error_code ignored;
    fs::remove_all(parent, ignored);
  }
  // Every entry below the parent folder but the save folder itself.
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(parent)) {
      if (entry.path() != dir) out.push_back(entry.path().lexically_relative(parent).string());
    }
    return out;
  }
};

ToolResult run(ServerState& state, const std::string& tool, const Json& args) {
  return call_tool(state, Json{{"name", tool}, {"arguments", args}});
}

Json payload(const ToolResult& result) {
  EXPECT_FALSE(result.is_error) << result.text;
  return result.is_error ? Json::object() : Json::parse(result.text);
}

Json run_command(ServerState& state, const std::string& command, uint64_t ticks = 1) {
  return payload(run(state, "run_command", Json{{"command", command}, {"ticks", ticks}}));
}

Json receipt(uint64_t sequence, const std::string& message) {
  return Json{{"code", "Applied"}, {"message", message}, {"sequence", sequence}};
}

TEST(SessionTools, ArgumentRefusalsRunNothing) {
  ServerState state = test_server_state();
  const std::string e_acute = "\xC3\xA9";
  std::string wide;
  for (int i = 0; i < 2049; ++i) wide += e_acute;
  const struct {
    std::string tool;
    Json args;
    std::string message;
  } cases[] = {
      {"run_command", Json::object(), "run_command requires a command string"},
      {"run_command", Json{{"command", 5}}, "run_command requires a command string"},
      {"run_command", Json{{"command", nullptr}}, "run_command requires a command string"},
      {"run_command", Json{{"command", ""}}, "command must contain 1..4096 bytes"},
      {"run_command", Json{{"command", std::string(4097, 'a')}},
       "command must contain 1..4096 bytes"},
      {"run_command", Json{{"command", wide}}, "command must contain 1..4096 bytes"},
      {"run_command", Json{{"command", ""}, {"ticks", -1}}, "command must contain 1..4096 bytes"},
      {"run_command", Json{{"command", "status"}, {"ticks", -1}},
       "ticks must be a non-negative integer"},
      {"run_command", Json{{"command", "status"}, {"ticks", 2.5}},
       "ticks must be a non-negative integer"},
      {"run_command", Json{{"command", "status"}, {"ticks", 10001u}},
       "ticks must not exceed 10000"},
      {"save", Json::object(), "save requires a name containing 1..64 bytes"},
      {"save", Json{{"name", 7}}, "save requires a name containing 1..64 bytes"},
      {"save", Json{{"name", ""}}, "save requires a name containing 1..64 bytes"},
      {"save", Json{{"name", std::string(65, 'a')}}, "save requires a name containing 1..64 bytes"},
      {"load", Json{{"name", std::string(63, 'a') + e_acute}},
       "load requires a name containing 1..64 bytes"},
      {"load", Json{{"name", ""}}, "load requires a name containing 1..64 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.args.dump());
    const ToolResult result = run(state, c.tool, c.args);
    EXPECT_TRUE(result.is_error);
    EXPECT_EQ(result.text, c.message);
  }
  EXPECT_TRUE(state.terminal.input_line.history.empty());
  EXPECT_EQ(state.runner.world.site.tick, 0u);
}

TEST(SessionTools, LengthLimitsCountBytes) {
  ServerState state = test_server_state();
  // A well-formed command padded with blanks to exactly the limit.
  const std::string padded = "status" + std::string(COMMAND_BYTES_MAX - 6, ' ');
  EXPECT_EQ(run_command(state, padded, 0)["command"], padded);
  EXPECT_EQ(payload(run(state, "save", Json{{"name", std::string(64, 'a')}}))["terminal"]["title"],
            "Save stored");
  EXPECT_FALSE(run(state, "load", Json{{"name", std::string(62, 'a') + "\xC3\xA9"}}).is_error);
}

TEST(RunCommand, AWorldCommandIsQueuedThenAppliedByTheFirstTick) {
  ServerState state = test_server_state();
  const Json first = run_command(state, "food 10,12");
  EXPECT_EQ(first["command"], "food 10,12");
  EXPECT_EQ(first["terminal"], (Json{{"title", "Command queued"},
                                     {"body", "queued for the next simulation tick"},
                                     {"severity", "Success"},
                                     {"canonical", "food 10,12"},
                                     {"queued", receipt(1, "queued for next simulation tick")}}));
  EXPECT_EQ(first["ticksAdvanced"], 1u);
  EXPECT_EQ(first["appliedResults"], Json::array({receipt(1, "food placement queued")}));
  EXPECT_EQ(first["status"]["tick"], 1u);
  EXPECT_EQ(first.size(), 5u);

  // Later ticks clear the notices: only the last tick's receipts are reported.
  const Json later = run_command(state, "food 10,12", 5);
  EXPECT_EQ(later["terminal"]["queued"], receipt(2, "queued for next simulation tick"));
  EXPECT_EQ(later["ticksAdvanced"], 5u);
  EXPECT_EQ(later["appliedResults"], Json::array());

  // No tick: the command stays queued and the notices are those of the last tick that ran.
  const Json held = run_command(state, "food 10,12", 0);
  EXPECT_EQ(held["ticksAdvanced"], 0u);
  EXPECT_EQ(held["appliedResults"], Json::array());
  EXPECT_EQ(held["status"]["tick"], 6u);
  EXPECT_EQ(state.runner.command_queue.size(), 1u);
}

TEST(RunCommand, ALineThatDoesNotParseIsAReplyNotAToolError) {
  ServerState state = test_server_state();
  const Json refused = run_command(state, "frobnicate");
  EXPECT_EQ(refused["terminal"]["title"], "Command prevented");
  EXPECT_EQ(refused["terminal"]["severity"], "Error");
  EXPECT_EQ(refused["terminal"]["canonical"], nullptr);
  EXPECT_EQ(refused["terminal"]["queued"], nullptr);
  EXPECT_EQ(refused["ticksAdvanced"], 1u);
  EXPECT_EQ(refused["status"]["tick"], 1u);

  // The text left in the input line is not run again with the next line.
  const Json next = run_command(state, "status", 0);
  EXPECT_EQ(next["terminal"]["severity"], "Informational");
  EXPECT_EQ(next["terminal"]["canonical"], "status");
  ASSERT_EQ(state.terminal.input_line.history.size(), 2u);
  EXPECT_EQ(state.terminal.input_line.history[0].input, "frobnicate");
  EXPECT_EQ(state.terminal.input_line.history[1].input, "status");
}

TEST(RunCommand, AdvanceRunsItsTicksBeforeTheToolsOwn) {
  ServerState state = test_server_state();
  const Json advanced = run_command(state, "advance 10");
  EXPECT_EQ(advanced["terminal"]["title"], "Time advanced");
  EXPECT_EQ(advanced["ticksAdvanced"], 1u);
  EXPECT_EQ(advanced["status"]["tick"], 11u);
}

TEST(RunCommand, ARealWorldAppliesQueuedCommandsWithoutAdvancing) {
  ServerState state = test_server_state();
  ASSERT_FALSE(run(state, "create_scenario", Json{{"world_seed", 7u}}).is_error);
  const uint64_t tick = state.runner.world.site.tick;
  const Json real = run_command(state, "food 10,12", 100);
  EXPECT_EQ(real["terminal"]["queued"], receipt(1, "queued for next simulation tick"));
  EXPECT_EQ(real["ticksAdvanced"], 0u);
  EXPECT_EQ(real["appliedResults"], Json::array({receipt(1, "food placement queued")}));
  EXPECT_EQ(real["status"]["tick"], tick);
  EXPECT_EQ(state.runner.world.site.tick, tick);

  // Saves run the same one tick, and count none.
  const Json saved = payload(run(state, "save", Json{{"name", "real"}}));
  EXPECT_EQ(saved["ticksAdvanced"], 0u);
  EXPECT_EQ(state.runner.world.site.tick, tick);
}

TEST(RunCommand, TheTickGateJudgesTheWorldTheCommandLeft) {
  // The default setup a setup start founds is a Real world.
  ServerState state = test_server_state();
  const Json started = run_command(state, "setup start", 5);
  EXPECT_EQ(started["terminal"]["title"], "World started");
  EXPECT_EQ(started["ticksAdvanced"], 0u);
  EXPECT_EQ(started["status"]["worldMode"], "real");
}

TEST(RunCommand, TheSameCommandsGiveTheSameWorld) {
  std::string first;
  for (int run = 0; run < 2; ++run) {
    ServerState state = test_server_state();
    (void)run_command(state, "food 10,12", 3);
    const Json last = run_command(state, "advance 4", 2);
    if (run == 0) first = last.dump();
    EXPECT_EQ(last.dump(), first);
  }
}

// Everything a client or a save can see of a session but the replay log: the world, its causal
// stores and charts, and the replies of the tools and terminal commands that read the frame.
std::vector<std::string> observable_session(ServerState& state) {
  const app::Runner& r = state.runner;
  std::vector<std::string> out;
  out.push_back(std::to_string(r.world.state_hash()) + " " + std::to_string(r.world.site.tick));
  const auto bytes = [](const causality::CausalStore& store) {
    const std::vector<uint8_t> b = causality::encode_causal_store(store);
    return std::string(b.begin(), b.end());
  };
  out.push_back(bytes(r.causal.active_store));
  for (const auto& [id, store] : r.causal.dormant_stores) {
    out.push_back(std::to_string(id) + " " + bytes(store));
  }
  const auto samples_text = [](const std::vector<app::ChartSample>& samples) {
    std::string text;
    for (const app::ChartSample& c : samples) {
      for (const uint64_t v :
           {c.tick, uint64_t{c.population}, uint64_t{c.granary}, uint64_t{c.eggs},
            uint64_t{c.larvae}, uint64_t{c.pupae}, uint64_t{c.infected}, uint64_t{c.predators},
            uint64_t{c.energy}, uint64_t{c.health}, uint64_t{c.hydration},
            uint64_t{c.nest_moisture}, uint64_t{c.distance}}) {
        text += std::to_string(v) + " ";
      }
      text += "\n";
    }
    return text;
  };
  const app::Charts& charts = r.chart_history;
  for (const auto* ring : {&charts.hours, &charts.days, &charts.months}) {
    out.push_back(samples_text(ring->samples()));
  }
  out.push_back(samples_text(charts.pending_days) + samples_text(charts.pending_months));
  out.push_back(payload(run(state, "snapshot", Json{{"max_ants", 512u}})).dump());
  const sim::TilePos nest = r.world.nest_entrance;
  for (const sim::TilePos t : {nest, sim::TilePos{nest.x, static_cast<uint16_t>(nest.y + 3)},
                               sim::TilePos{10, 10}, sim::TilePos{300, 60}}) {
    out.push_back(payload(run(state, "inspect_tile", Json{{"x", t.x}, {"y", t.y}})).dump());
  }
  out.push_back(payload(run(state, "colony_status", Json::object())).dump());
  for (const char* command : {"status", "query ants", "query items"}) {
    out.push_back(run_command(state, command, 0)["terminal"].dump());
  }
  return out;
}

// A call of many ticks builds only its last frame in full. Whatever it is read by must be what
// the same ticks give one call at a time: on a site of its own and on a shared one, over a
// chart sample and the turn of an hour.
TEST(Step, OneCallOfManyTicksIsManyCallsOfOne) {
  const struct {
    const char* what;
    Json scenario;  // null: the start-up world
  } worlds[] = {
      {"start-up world", nullptr},
      {"shared sandbox site",
       Json{{"world_seed", 11u},
            {"mode", "sandbox"},
            {"start_tick", 590u},
            {"rivals",
             Json::array(
                 {Json{{"id", 2u}, {"seed", 20u}, {"nest_site", {{"x", 500u}, {"y", 40u}}}},
                  Json{{"id", 3u}, {"seed", 21u}, {"nest_site", {{"x", 100u}, {"y", 40u}}}}})}}},
  };
  const struct {
    const char* what;
    std::string tool;
  } ways[] = {{"step", "step"}, {"terminal advance", "run_command"}};
  for (const auto& world : worlds) {
    const auto start = [&] {
      ServerState state = test_server_state();
      if (!world.scenario.is_null()) (void)payload(run(state, "create_scenario", world.scenario));
      return state;
    };
    ServerState one_by_one = start();
    const uint64_t tick = one_by_one.runner.world.site.tick;
    const uint64_t ticks = 600 - tick % 600 + 7;
    for (uint64_t i = 0; i < ticks; ++i)
      (void)payload(run(one_by_one, "step", Json{{"ticks", 1u}}));
    ASSERT_GT(one_by_one.runner.chart_history.hours.size(), 0u);
    const std::vector<std::string> expected = observable_session(one_by_one);
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(world.what) + ", " + way.what);
      ServerState at_once = start();
      if (way.tool == "step") {
        (void)payload(run(at_once, "step", Json{{"ticks", ticks}}));
      } else {
        (void)run_command(at_once, "advance " + std::to_string(ticks), 0);
      }
      EXPECT_TRUE(at_once.runner.replay_log == one_by_one.runner.replay_log);
      const std::vector<std::string> seen = observable_session(at_once);
      ASSERT_EQ(seen.size(), expected.size());
      for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i], expected[i]);
      }
    }
  }
}

TEST(SaveAndLoad, RoundTripThroughTheSaveFolder) {
  TempSaveDir saves;
  ServerState state = test_server_state(saves.dir);
  (void)run_command(state, "advance 3", 0);
  const Json saved = payload(run(state, "save", Json{{"name", "a"}}));
  EXPECT_EQ(saved["command"], "save \"a\"");
  EXPECT_EQ(saved["terminal"]["title"], "Save stored");
  EXPECT_EQ(saved["terminal"]["body"], "named save `a` written atomically to disk");
  EXPECT_EQ(saved["ticksAdvanced"], 0u);
  EXPECT_EQ(state.runner.world.site.tick, 3u);
  EXPECT_TRUE(fs::is_regular_file(saves.dir / "a.velmora-save"));

  ASSERT_FALSE(run(state, "reset", Json{{"seed", 1u}}).is_error);
  const Json loaded = payload(run(state, "load", Json{{"name", "a"}}));
  EXPECT_EQ(loaded["command"], "load \"a\"");
  EXPECT_EQ(loaded["terminal"]["title"], "Save loaded");
  EXPECT_EQ(loaded["ticksAdvanced"], 0u);
  EXPECT_EQ(loaded["status"]["stateHash"], saved["status"]["stateHash"]);
  EXPECT_EQ(loaded["status"]["tick"], 3u);
}

TEST(SaveAndLoad, AnAppliedWorldCommandNoLongerBlocksALoad) {
  TempSaveDir saves;
  ServerState state = test_server_state(saves.dir);
  ASSERT_EQ(payload(run(state, "save", Json{{"name", "a"}}))["terminal"]["title"], "Save stored");
  ASSERT_EQ(run_command(state, "food 10,12", 1)["appliedResults"].size(), 1u);
  EXPECT_EQ(payload(run(state, "load", Json{{"name", "a"}}))["terminal"]["title"], "Save loaded");

  // Still queued: the load waits for it.
  (void)run_command(state, "food 10,12", 0);
  EXPECT_EQ(payload(run(state, "load", Json{{"name", "a"}}))["terminal"]["title"], "Load blocked");
}

TEST(SaveAndLoad, NamesAreQuotedAndCannotLeaveTheSaveFolder) {
  TempSaveDir saves;
  ServerState state = test_server_state(saves.dir);

  // A quote stays part of the name instead of ending it.
  for (const std::string name : {"q\"x", "two words"}) {
    SCOPED_TRACE(name);
    const Json saved = payload(run(state, "save", Json{{"name", name}}));
    EXPECT_EQ(saved["terminal"]["title"], "Save stored");
    EXPECT_EQ(saved["terminal"]["body"], "named save `" + name + "` written atomically to disk");
    EXPECT_TRUE(fs::is_regular_file(saves.dir / (name + ".velmora-save")));
    EXPECT_EQ(payload(run(state, "load", Json{{"name", name}}))["terminal"]["title"],
              "Save loaded");
  }
  EXPECT_EQ(payload(run(state, "save", Json{{"name", "q\"x"}}))["command"], R"(save "q\"x")");

  const std::vector<std::string> before = saves.entries();
  for (const std::string name : {"../x", "..", "a/b", "c:d", "\\x"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(payload(run(state, "save", Json{{"name", name}}))["terminal"]["title"],
              "Save rejected");
    EXPECT_NE(payload(run(state, "load", Json{{"name", name}}))["terminal"]["title"],
              "Save loaded");
  }
  EXPECT_EQ(saves.entries(), before);
}

}  // namespace
}  // namespace velmora::mcp
