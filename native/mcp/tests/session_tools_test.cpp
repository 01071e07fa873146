#include "session_tools.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "causal_store.h"
#include "clocks.h"
#include "encoding/compact_codec.h"
#include "legacy_causal.h"
#include "long_tests.h"
#include "save_container.h"
#include "server_fixture.h"
#include "site/clock.h"
#include "snapshot/snapshot_world.h"
#include "support/allocation_counter.h"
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

Json status_now(ServerState& state) { return payload(run(state, "colony_status", Json::object())); }

// A wall clock stopped at `unix_ms`, without a local reading: UTC stands in for local time, so a
// Real world's hours are UTC hours.
platform::Clocks session_clocks_at(uint64_t unix_ms) {
  platform::Clocks clocks;
  clocks.unix_time_ms = [unix_ms] { return unix_ms; };
  clocks.local_now = [] { return std::optional<platform::LocalTime>(); };
  return clocks;
}

void write_file_bytes(const fs::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(out.good()) << path;
}

// An envelope in the compressed container a save is written in.
std::vector<uint8_t> in_save_container(const std::vector<uint8_t>& envelope) {
  auto container =
      app::encode_native_save([&](app::ByteSink& sink) -> Result<Unit, sim::EncodingError> {
        if (!sink.write(envelope)) return Fail{sim::EncodingError::BufferFull};
        return Unit{};
      });
  EXPECT_TRUE(container) << (container ? "" : container.error());
  return container ? *container : std::vector<uint8_t>{};
}

// LOCALAPPDATA pointed at a folder for the life of the guard, then put back.
class LocalAppDataGuard {
 public:
  explicit LocalAppDataGuard(const fs::path& folder) {
    if (const char* old = std::getenv("LOCALAPPDATA")) previous_ = old;
    ::setenv("LOCALAPPDATA", folder.c_str(), 1);
  }
  ~LocalAppDataGuard() {
    if (previous_) {
      ::setenv("LOCALAPPDATA", previous_->c_str(), 1);
    } else {
      ::unsetenv("LOCALAPPDATA");
    }
  }
  LocalAppDataGuard(const LocalAppDataGuard&) = delete;
  LocalAppDataGuard& operator=(const LocalAppDataGuard&) = delete;

 private:
  std::optional<std::string> previous_;
};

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

// The world-editing commands as a client types them, each through run_command into the running
// default world: the reply queues the command, the tick that follows applies it with the receipt
// named here, and the change shows in what the tools read back.
TEST(RunCommand, WorldEditingCommandsChangeTheRunningWorld) {
  ServerState state = test_server_state();
  // Earning points for an upgrade would take simulated days.
  state.runner.world.observation_points = 10'000;
  const auto tile_at = [&](uint64_t x, uint64_t y) {
    return payload(run(state, "inspect_tile", Json{{"x", x}, {"y", y}}));
  };
  const auto ant_of_snapshot = [&](uint32_t generation, uint32_t index) {
    const Json snapshot = payload(run(state, "snapshot", Json{{"max_ants", 512u}}));
    for (const Json& ant : snapshot["ants"]) {
      if (ant["id"] == Json{{"generation", generation}, {"index", index}}) return ant;
    }
    ADD_FAILURE() << "no ant " << generation << ":" << index;
    return Json::object();
  };
  const auto terminal_status = [&] {
    return run_command(state, "status", 0)["terminal"]["body"].get<std::string>();
  };
  // Around the start-up nest: its chambers at 276..278,39..41 and 286..287,32..33, sand at
  // 281..285,32..35, the surface at row 7.
  const struct {
    std::string command;
    std::string applied;
    std::function<void()> effect;
  } cases[] = {
      {"overlay moisture", "field overlay applied",
       [&] { EXPECT_EQ(status_now(state)["overlay"], "Moisture"); }},
      {"tile tunnel 282,33", "tile intervention applied",
       [&] { EXPECT_EQ(tile_at(282, 33)["material"], "Tunnel"); }},
      {"mark excavate rect 283,33 284,34", "dig marking queued",
       [&] { EXPECT_EQ(state.runner.world.dig_mark_count, 4u); }},
      {"mark clear", "dig-mark clearing queued",
       [&] { EXPECT_EQ(state.runner.world.dig_mark_count, 0u); }},
      {"upgrade buy heater", "upgrade purchased",
       [&] { EXPECT_NE(terminal_status().find("Upgrades owned=1 placed=0"), std::string::npos); }},
      {"upgrade place heater 287,32", "upgrade placement committed",
       [&] {
         EXPECT_NE(terminal_status().find("Upgrades owned=1 placed=1"), std::string::npos);
         EXPECT_EQ(tile_at(287, 32)["occupancy"]["items"].size(), 1u);
       }},
      {"introduce predator ground-beetle 200,7", "predator 0 introduced",
       [&] {
         const Json predators = status_now(state)["predators"];
         ASSERT_EQ(predators.size(), 1u);
         EXPECT_EQ(predators[0]["id"], 0u);
       }},
      {"introduce hazard 286,32 60", "environmental hazard introduced",
       [&] {
         const Json environment = tile_at(286, 32)["environment"];
         EXPECT_FLOAT_EQ(environment["organicLoad"].get<float>(), 0.6f);
         EXPECT_FLOAT_EQ(environment["microbialPressure"].get<float>(), 0.6f);
       }},
      {"introduce disease ant 2:1", "disease introduced",
       [&] { EXPECT_GT(ant_of_snapshot(2, 1)["bioburden"].get<float>(), 0.0f); }},
      {"relocate brood 0 287,33", "entity relocation applied",
       [&] {
         const Json brood = tile_at(287, 33)["occupancy"]["brood"];
         ASSERT_EQ(brood.size(), 1u);
         EXPECT_EQ(brood[0]["id"], 0u);
       }},
      // A worker walks on in the tick that moves it, but not out of the tile's neighbourhood.
      {"relocate ant 3:2 286,33", "ant relocation applied",
       [&] {
         const Json ant = ant_of_snapshot(3, 2);
         const auto x = static_cast<int>(ant["positionPx"][0].get<float>() / 8.0f);
         const auto y = static_cast<int>(ant["positionPx"][1].get<float>() / 8.0f);
         EXPECT_LE(std::abs(x - 286), 1);
         EXPECT_LE(std::abs(y - 33), 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Json reply = run_command(state, c.command);
    EXPECT_EQ(reply["terminal"]["title"], "Command queued");
    EXPECT_EQ(reply["terminal"]["canonical"], c.command);
    ASSERT_EQ(reply["appliedResults"].size(), 1u);
    EXPECT_EQ(reply["appliedResults"][0]["code"], "Applied");
    EXPECT_EQ(reply["appliedResults"][0]["message"], c.applied);
    c.effect();
  }

  // The colony commands change the world at once, without a tick.
  const uint64_t tick = status_now(state)["tick"].get<uint64_t>();
  const Json introduced = run_command(state, "colony introduce 77", 0);
  EXPECT_EQ(introduced["terminal"]["title"], "Shared colony created");
  const Json colonies = payload(run(state, "colonies", Json::object()))["colonies"];
  ASSERT_EQ(colonies.size(), 2u);
  EXPECT_EQ(colonies[1]["id"], 2u);
  EXPECT_EQ(colonies[1]["seed"], 77u);
  EXPECT_EQ(colonies[1]["introduced"], true);
  EXPECT_EQ(run_command(state, "colony switch 2", 0)["terminal"]["title"], "Colony switched");
  const Json switched = status_now(state);
  EXPECT_EQ(switched["activeColonyId"], 2u);
  EXPECT_EQ(switched["colonyId"], 2u);
  EXPECT_EQ(switched["tick"], tick);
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

// Saves from before the current layout, and the bare form of a snapshot and a notebook alone,
// load from the save folder through the tool as they were written: compressed in the container
// or as plain bytes. Each brings back its world and its notebook; the bare form has no time stamp
// and is never caught up.
TEST(SaveAndLoad, OlderLayoutsAndTheBareFormLoadFromTheSaveFolder) {
  TempSaveDir saves;
  constexpr uint64_t NOW_MS = 1'700'000'000'000;
  ServerState source = test_server_state(saves.dir);
  (void)run_command(source, "advance 5", 0);
  ASSERT_EQ(run_command(source, "pin tile 10,12", 0)["terminal"]["severity"], "Success");
  const Json saved_status = status_now(source);
  auto snapshot = sim::encode_save_snapshot(source.runner.world);
  ASSERT_TRUE(snapshot) << snapshot.error();
  const std::vector<uint8_t> notebook = source.terminal.notebook.encode();
  ASSERT_EQ(source.terminal.notebook.pins.size(), 1u);
  const Json advanced_hash = run_command(source, "advance 3", 0)["status"]["stateHash"];

  // The fields of an older layout in its order: its number and time stamp, the snapshot and the
  // notebook, then, from layout 2, the causal list the current store replaced.
  const auto envelope = [&](std::optional<uint16_t> layout) {
    sim::CompactWriter w;
    if (layout) {
      w.write_unsigned(*layout);
      w.write_unsigned(NOW_MS);
    }
    w.write_byte_string(*snapshot);
    w.write_byte_string(notebook);
    if (layout && *layout >= 2) sim::compact_write(w, app::LegacyCausalList{100, 1, {}});
    return w.bytes();
  };
  const struct {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"layout 1 in the container", in_save_container(envelope(1))},
      {"layout 2 as plain bytes", envelope(2)},
      {"the bare form in the container", in_save_container(envelope(std::nullopt))},
      {"the bare form as plain bytes", envelope(std::nullopt)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file_bytes(saves.dir / "old.velmora-save", c.file);
    ServerState state = test_server_state(saves.dir);
    state.runner.clocks = session_clocks_at(NOW_MS);
    const Json loaded = payload(run(state, "load", Json{{"name", "old"}}));
    EXPECT_EQ(loaded["terminal"]["title"], "Save loaded");
    EXPECT_EQ(loaded["terminal"]["body"], "named save `old` restored");
    EXPECT_EQ(loaded["status"]["tick"], 5u);
    EXPECT_EQ(loaded["status"]["stateHash"], saved_status["stateHash"]);
    EXPECT_EQ(state.terminal.notebook.pins, source.terminal.notebook.pins);
    // The loaded world runs on as the saved one did.
    EXPECT_EQ(run_command(state, "advance 3", 0)["status"]["stateHash"], advanced_hash);
  }
}

// A save of two colonies loaded after time away: the shared world and both colonies are caught
// up by the whole game hours of the time away (one a minute in a Sandbox world) before the reply,
// which reports them; less than an hour away changes nothing.
TEST(SaveAndLoad, AMultiColonySaveIsCaughtUpForTheTimeAway) {
  TempSaveDir saves;
  constexpr uint64_t SAVED_MS = 1'700'000'000'000;
  ServerState saver = test_server_state(saves.dir);
  saver.runner.clocks = session_clocks_at(SAVED_MS);
  ASSERT_FALSE(run(saver, "create_scenario",
                   Json::parse(R"({"world_seed":11,"mode":"sandbox","rivals":[)"
                               R"({"id":2,"seed":20,"nest_site":{"x":500,"y":40}}]})"))
                   .is_error);
  (void)run_command(saver, "advance 20", 0);
  const Json saved = payload(run(saver, "save", Json{{"name", "away"}}));
  ASSERT_EQ(saved["terminal"]["title"], "Save stored");
  const uint64_t saved_tick = saved["status"]["tick"].get<uint64_t>();

  // Each colony has three foragers, and each brings in two units of food an hour away.
  const struct {
    const char* what;
    uint64_t away_ms;
    uint64_t hours;
    std::string body;
    uint64_t food;  // gathered by each colony
  } cases[] = {
      {"a minute less a millisecond", 59'999, 0, "named save `away` restored", 0},
      {"six minutes less a millisecond", 6 * 60'000 - 1, 5,
       "named save `away` restored; 5 game hours simulated while away (", 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServerState state = test_server_state(saves.dir);
    state.runner.clocks = session_clocks_at(SAVED_MS + c.away_ms);
    const Json loaded = payload(run(state, "load", Json{{"name", "away"}}));
    EXPECT_EQ(loaded["terminal"]["title"], "Save loaded");
    EXPECT_TRUE(loaded["terminal"]["body"].get<std::string>().starts_with(c.body))
        << loaded["terminal"]["body"];
    EXPECT_EQ(loaded["status"]["tick"], saved_tick + c.hours * sim::STEPS_PER_HOUR);
    EXPECT_EQ(loaded["status"]["activeColonyId"], saved["status"]["activeColonyId"]);
    EXPECT_EQ(loaded["status"]["colonies"], saved["status"]["colonies"]);
    EXPECT_EQ(status_now(state), loaded["status"]);
    // The rival lived through the same hours and gathered as much.
    EXPECT_EQ(run_command(state, "colony switch 2", 0)["terminal"]["title"], "Colony switched");
    const Json rival = status_now(state);
    EXPECT_EQ(rival["tick"], loaded["status"]["tick"]);
    EXPECT_EQ(rival["foodGathered"], c.food);
    EXPECT_EQ(loaded["status"]["foodGathered"], c.food);
  }
}

// A load that runs out of memory, wherever in the call that happens, leaves the server answering
// as before the call: the status, the frame and the terminal's status view. Memory running out
// after the loaded session is in place shows that session instead, whole.
TEST(SaveAndLoad, ALoadThatRunsOutOfMemoryLeavesTheServerAnsweringAsBefore) {
  constexpr uint64_t SAVED_MS = 1'700'000'000'000;
  // Two colonies, so that the load builds a spare World, and a game hour to catch up.
  const auto saved_then_moved_on = [] {
    ServerState state = test_server_state();
    state.runner.clocks = session_clocks_at(SAVED_MS);
    EXPECT_FALSE(run(state, "create_scenario",
                     Json::parse(R"({"world_seed":11,"mode":"sandbox","rivals":[)"
                                 R"({"id":2,"seed":20,"nest_site":{"x":500,"y":40}}]})"))
                     .is_error);
    EXPECT_EQ(payload(run(state, "save", Json{{"name", "away"}}))["terminal"]["title"],
              "Save stored");
    (void)run_command(state, "advance 3", 0);
    state.runner.clocks = session_clocks_at(SAVED_MS + 60'000);
    return state;
  };
  const auto observed = [](ServerState& state) {
    return std::vector<Json>{payload(run(state, "colony_status", Json::object())),
                             payload(run(state, "snapshot", Json{{"max_ants", 8u}})),
                             run_command(state, "status", 0)["terminal"]["body"]};
  };
  const InputLine load_line{
      R"({"id":1,"method":"tools/call","params":{"name":"load","arguments":{"name":"away"}}})",
      false};

  ServerState reference = saved_then_moved_on();
  ASSERT_EQ(payload(run(reference, "load", Json{{"name", "away"}}))["terminal"]["title"],
            "Save loaded");
  const std::vector<Json> loaded = observed(reference);

  ServerState state = saved_then_moved_on();
  const std::vector<Json> before = observed(state);
  bool refused_as_a_load = false;
  test::AllocationFault fault;
  // Each request of the call in turn would take too long; a doubling reach meets every step.
  const size_t growth = velmora::test::long_test_size<size_t>(2, 8);
  for (size_t nth = 1;; nth *= growth) {
    SCOPED_TRACE(nth);
    fault.arm(nth);
    std::optional<Json> response = respond_to_line(state, load_line);
    fault.arm(0);
    ASSERT_TRUE(response);
    const std::string line = dump_compact(*response);
    const std::vector<Json> now = observed(state);
    if (now == loaded) break;
    EXPECT_EQ(now, before) << line;
    if (line.find("could not be loaded: the save data could not be read") != std::string::npos) {
      refused_as_a_load = true;
    }
    ASSERT_LT(nth, size_t{1} << 40) << "the load never completed";
  }
  EXPECT_TRUE(refused_as_a_load);
}

// A Real save loaded within the hour, two time zones east of where it was written: nothing is
// caught up, and the colony shows the calendar of the load's zone from the first status on.
TEST(SaveAndLoad, ARealSaveLoadedWithinTheHourShowsTheCalendarInForce) {
  TempSaveDir saves;
  constexpr uint64_t SAVED_MS = 1'700'000'000'000;  // 2023-11-14 22:13:20 UTC
  ServerState saver = test_server_state(saves.dir);
  saver.runner.clocks = session_clocks_at(SAVED_MS);
  ASSERT_FALSE(run(saver, "create_scenario", Json{{"world_seed", 7u}}).is_error);
  const Json saved = payload(run(saver, "save", Json{{"name", "real"}}));
  ASSERT_EQ(saved["status"]["worldMode"], "real");
  ASSERT_EQ(saved["status"]["hourOfDay"], 22u);

  ServerState state = test_server_state(saves.dir);
  state.runner.clocks = session_clocks_at(SAVED_MS + 30 * 60'000);
  // 2023-11-15 00:43:20 local, two hours ahead of UTC.
  state.runner.clocks.local_now = [] {
    return std::optional<platform::LocalTime>(
        platform::LocalTime{2023, 11, 15, 0, 43, 20, 1'700'001'800});
  };
  const Json loaded = payload(run(state, "load", Json{{"name", "real"}}));
  EXPECT_EQ(loaded["terminal"]["body"], "named save `real` restored");
  const sim::SimClock& clock = state.runner.world.site.clock;
  EXPECT_EQ(clock.utc_offset_minutes, 120);
  EXPECT_EQ(loaded["status"]["tick"], saved["status"]["tick"]);
  EXPECT_EQ(loaded["status"]["hourOfDay"], 0u);
  EXPECT_EQ(loaded["status"]["hourOfDay"], clock.hour());
  EXPECT_EQ(loaded["status"]["dayOfYear"], clock.day_of_year());
  EXPECT_EQ(loaded["status"]["season"], std::string(sim::fmt_name(clock.season())));
  EXPECT_EQ(status_now(state), loaded["status"]);
}

// A Real save loaded with the data folder's record of observed weather: the hours caught up take
// the recorded weather and air temperature, and the world shows the last of them; without the
// record the same time away runs on the natural weather.
TEST(SaveAndLoad, ARealSaveCatchesUpThroughTheRecordedWeather) {
  TempSaveDir saves;
  const fs::path app_data = saves.parent / "app-data";
  fs::create_directories(app_data / "Velmora");
  const LocalAppDataGuard local_app_data(app_data);
  constexpr uint64_t SAVED_MS = 1'700'000'000'000;  // 2023-11-14 22:13:20 UTC
  constexpr uint64_t HOUR_MS = 3'600'000;
  ServerState saver = test_server_state(saves.dir);
  saver.runner.clocks = session_clocks_at(SAVED_MS);
  ASSERT_FALSE(run(saver, "create_scenario", Json{{"world_seed", 7u}}).is_error);
  const Json saved = payload(run(saver, "save", Json{{"name", "real"}}));
  ASSERT_EQ(saved["terminal"]["title"], "Save stored");
  ASSERT_EQ(saved["status"]["worldMode"], "real");

  // Every hour from the one saved in to well past the return: a heatwave at 41.5 degrees.
  std::string rows;
  const int64_t first_hour = static_cast<int64_t>(SAVED_MS / HOUR_MS) * 3'600;
  for (int64_t h = 0; h < 6; ++h) {
    if (!rows.empty()) rows += ",";
    rows += R"({"unix_hour":)" + std::to_string(first_hour + h * 3'600) +
            R"(,"air_temp_tenths_c":415,"weather":"Heatwave"})";
  }
  const std::string weather_file = "[" + rows + "]";

  const auto load_after_three_hours = [&]() {
    ServerState state = test_server_state(saves.dir);
    state.runner.clocks = session_clocks_at(SAVED_MS + 3 * HOUR_MS + 1);
    return payload(run(state, "load", Json{{"name", "real"}}));
  };
  std::ofstream(app_data / "Velmora" / "real-weather.json") << weather_file;
  const Json recorded = load_after_three_hours();
  fs::remove(app_data / "Velmora" / "real-weather.json");
  const Json natural = load_after_three_hours();

  for (const Json* loaded : {&recorded, &natural}) {
    EXPECT_EQ((*loaded)["terminal"]["title"], "Save loaded");
    EXPECT_TRUE((*loaded)["terminal"]["body"].get<std::string>().starts_with(
        "named save `real` restored; 3 game hours simulated while away ("))
        << (*loaded)["terminal"]["body"];
    EXPECT_EQ((*loaded)["status"]["worldMode"], "real");
  }
  // A Real site takes sixty ticks a calendar step; the calendar stands three hours after the save.
  EXPECT_EQ(recorded["status"]["tick"],
            saved["status"]["tick"].get<uint64_t>() + 3 * sim::STEPS_PER_HOUR * 60);
  EXPECT_EQ(recorded["status"]["hourOfDay"], 1u);
  EXPECT_EQ(recorded["status"]["tick"], natural["status"]["tick"]);
  EXPECT_EQ(recorded["status"]["weather"], "Heatwave");
  EXPECT_NE(natural["status"]["weather"], "Heatwave");
  EXPECT_NE(recorded["status"]["stateHash"], natural["status"]["stateHash"]);
}

}  // namespace
}  // namespace velmora::mcp
