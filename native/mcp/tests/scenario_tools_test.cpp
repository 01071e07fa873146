/*
 * Checks how create_scenario arguments become a world and what a running server keeps or loses
 * when they are refused. The parsing tests feed JSON text and a fixed clock straight to the parser
 * and compare the resulting setup or the exact refusal. The server tests build a new state, send
 * tool calls through the dispatcher and compare the status text before and after. A request passes
 * two gates: argument parsing, which looks at types and ranges, and then world construction, which
 * looks at ids, seeds and nest sites together. The message texts are compared whole, so a change
 * of wording fails here.
 */
#include "scenario_tools.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "server_fixture.h"
#include "strict_json.h"
#include "tools.h"

namespace velmora::mcp {
namespace {

// Arguments as a client's request line carries them, number kinds included.
Json args_of(const std::string& text) {
  // A typing slip in a test's own JSON is recorded as a failure with the text shown, and the
  // caller still gets an empty object to go on with. EXPECT is needed here because gtest's ASSERT
  // macros return without a value and so fit only void functions.
  auto parsed = parse_json_strict(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? *parsed : Json::object();
}

// Both readings are captured by value, so each later call gives the same moment and expected ticks
// can be written as constants. Passing nullopt for the local time plays a machine whose local
// reading is unavailable, which leaves the Unix milliseconds as the source.
platform::Clocks clocks_at(std::optional<platform::LocalTime> local, uint64_t unix_ms = 0) {
  platform::Clocks clocks;
  clocks.local_now = [local] { return local; };
  clocks.unix_time_ms = [unix_ms] { return unix_ms; };
  return clocks;
}

// 1 March 12:30 of a common year.
const platform::Clocks MARCH_FIRST = clocks_at(platform::LocalTime{2025, 3, 1, 12, 30, 0, 0});
// A minute is 10 ticks, an hour 600 and a day 14,400. In a common year 59 days come before 1
// March, yet the expected day index is 58, because the scaled year doesn't number its days as the
// calendar does. The sum is 835,200 + 7,200 + 300 = 842,700.
constexpr uint64_t MARCH_FIRST_TICK = 58 * 14'400 + 12 * 600 + 30 * 10;

// Enters at the tool dispatcher with name and arguments already in one object, so no request line
// or response envelope is involved and the result's text and error flag can be read directly.
ToolResult tool(ServerState& state, const std::string& name, const std::string& args) {
  return call_tool(state, Json{{"name", name}, {"arguments", args_of(args)}});
}

ToolResult create(ServerState& state, const std::string& args) {
  return tool(state, "create_scenario", args);
}

// The whole status text serves as a snapshot: comparing two of them catches a change in any value
// the status reports, without naming the fields.
std::string status_text(ServerState& state) { return tool(state, "colony_status", "{}").text; }

// The cases with several faults pin the order of the checks: world_seed comes before species,
// species before mode, founding_mode before colony_id, and colony_id before mode. In Real mode the
// mere presence of start_tick is refused, even when its value is null. Number kinds matter too: a
// nest_site.y of 1.0 is refused although it is a whole number.
TEST(ParseScenarioArgs, RefusalsInTestOrder) {
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {R"({})", "create_scenario requires a non-negative integer world_seed"},
      {R"({"world_seed":-5})", "create_scenario requires a non-negative integer world_seed"},
      {R"({"world_seed":1.5})", "create_scenario requires a non-negative integer world_seed"},
      {R"({"world_seed":"7"})", "create_scenario requires a non-negative integer world_seed"},
      {R"({"world_seed":7,"species":"Lasius_niger"})",
       "species must be one of the research-admitted profiles: lasius_niger"},
      {R"({"world_seed":7,"founding_mode":"Claustral"})",
       "founding_mode must be claustral or established"},
      {R"({"world_seed":7,"colony_id":0})", "colony_id must be in 1..=4294967295"},
      {R"({"world_seed":7,"colony_id":4294967296})", "colony_id must be in 1..=4294967295"},
      {R"({"world_seed":7,"mode":"REAL"})", "mode must be real or sandbox"},
      {R"({"world_seed":7,"start_tick":0})",
       "Real mode records the local calendar; start_tick is Sandbox-only"},
      {R"({"world_seed":7,"mode":"real","start_tick":null})",
       "Real mode records the local calendar; start_tick is Sandbox-only"},
      // Several faults: the earlier test wins.
      {R"({"world_seed":7,"species":"x","mode":"x"})",
       "species must be one of the research-admitted profiles: lasius_niger"},
      {R"({"world_seed":7,"colony_id":0,"founding_mode":"x"})",
       "founding_mode must be claustral or established"},
      {R"({"world_seed":7,"mode":"x","colony_id":0})", "colony_id must be in 1..=4294967295"},
      {R"({"world_seed":-1,"species":"x"})",
       "create_scenario requires a non-negative integer world_seed"},
      // Rivals.
      {R"({"world_seed":7,"rivals":[3]})", "each rival must be an object"},
      {R"({"world_seed":7,"rivals":[{}]})", "each rival id must be in 1..=4294967295"},
      {R"({"world_seed":7,"rivals":[{"id":4294967296}]})",
       "each rival id must be in 1..=4294967295"},
      {R"({"world_seed":7,"rivals":[{"id":2}]})", "each rival requires a non-negative seed"},
      {R"({"world_seed":7,"rivals":[{"id":2,"seed":-1}]})",
       "each rival requires a non-negative seed"},
      {R"({"world_seed":7,"rivals":[{"id":2,"seed":3,"nest_site":"500,40"}]})",
       "each rival requires nest_site {x,y}"},
      {R"({"world_seed":7,"rivals":[{"id":2,"seed":3,"nest_site":{}}]})",
       "rival nest_site.x must fit u16"},
      {R"({"world_seed":7,"rivals":[{"id":2,"seed":3,"nest_site":{"x":65536,"y":40}}]})",
       "rival nest_site.x must fit u16"},
      {R"({"world_seed":7,"rivals":[{"id":2,"seed":3,"nest_site":{"x":500,"y":1.0}}]})",
       "rival nest_site.y must fit u16"},
      {R"({"world_seed":7,"rivals":[{"id":2,"seed":3,"nest_site":{"x":500,"y":40},)"
       R"("species":"lasius niger"}]})",
       "rival species must be one of the research-admitted profiles: lasius_niger"},
      {R"({"world_seed":7,"rivals":[{"id":2,"seed":3,"nest_site":{"x":500,"y":40},)"
       R"("founding_mode":"x"}]})",
       "rival founding_mode must be claustral or established"},
      // The first bad rival is reported, after a good one.
      {R"({"world_seed":7,"rivals":[{"id":2,"seed":3,"nest_site":{"x":500,"y":40}},{"id":0}]})",
       "each rival id must be in 1..=4294967295"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto setup = parse_scenario_args(args_of(c.args), MARCH_FIRST);
    // Stops the test if a bad setup was accepted, since there would be no error to read on the
    // next line.
    ASSERT_FALSE(setup.has_value());
    EXPECT_EQ(setup.error(), c.message);
  }
}

// Shows the default of each field when only the seed is given: Real mode, colony id 1, established
// founding and no rivals.
TEST(ParseScenarioArgs, OnlyTheWorldSeedGivesARealWorldOfTheLocalCalendar) {
  const auto setup = parse_scenario_args(args_of(R"({"world_seed":7})"), MARCH_FIRST);
  ASSERT_TRUE(setup.has_value());
  sim::WorldSetup expected;
  expected.world_seed = 7;
  expected.start_tick = MARCH_FIRST_TICK;
  // The colony seed falls back to the world seed, here 7. The site 0,0 isn't where the nest ends
  // up: a refusal further down names 327,40 as the primary's site for world seed 0.
  expected.primary = sim::ColonySetup{1, 1, 7, 0, 0, sim::FoundingMode::Established};
  expected.mode = sim::WorldMode::Real;
  EXPECT_EQ(*setup, expected);

  // Without a local reading the UTC time of the wall clock stands in: 2 January 1970 01:02, still
  // the first day of the scaled year.
  const auto utc =
      parse_scenario_args(args_of(R"({"world_seed":7})"),
                          clocks_at(std::nullopt, (86'400 + 3'600 + 120 + 59) * uint64_t{1000}));
  // The expected tick is one hour (600) plus two minutes (20). The 59 seconds in the input add
  // nothing, so the start is cut down to the whole minute, and 2 January still maps to day 0.
  ASSERT_TRUE(utc.has_value());
  EXPECT_EQ(utc->start_tick, 600u + 20u);
}

// A wrong type, or a negative number where an unsigned one is wanted, falls back to the default
// instead of being refused. This differs from a value of the right type but out of range:
// colony_id -3 gives colony 1, while colony_id 0 is an error in the refusal test. World seed,
// colony seed and start tick must also carry the full 64-bit range, which would be lost if they
// passed through a double.
TEST(ParseScenarioArgs, OptionalValuesOfAnotherTypeCountAsAbsent) {
  const struct {
    std::string args;
    sim::WorldMode mode;
    uint64_t start_tick;
    uint32_t colony_id;
    uint64_t colony_seed;
    sim::FoundingMode founding;
  } cases[] = {
      {R"({"world_seed":0,"mode":5})", sim::WorldMode::Real, MARCH_FIRST_TICK, 1, 0,
       sim::FoundingMode::Established},
      {R"({"world_seed":18446744073709551615,"mode":"sandbox"})", sim::WorldMode::Sandbox, 0, 1,
       18446744073709551615u, sim::FoundingMode::Established},
      {R"({"world_seed":7,"mode":"sandbox","start_tick":777})", sim::WorldMode::Sandbox, 777, 1, 7,
       sim::FoundingMode::Established},
      {R"({"world_seed":7,"mode":"sandbox","start_tick":-1})", sim::WorldMode::Sandbox, 0, 1, 7,
       sim::FoundingMode::Established},
      {R"({"world_seed":7,"mode":"sandbox","start_tick":"9"})", sim::WorldMode::Sandbox, 0, 1, 7,
       sim::FoundingMode::Established},
      {R"({"world_seed":7,"mode":"sandbox","start_tick":18446744073709551615})",
       sim::WorldMode::Sandbox, 18446744073709551615u, 1, 7, sim::FoundingMode::Established},
      {R"({"world_seed":7,"colony_id":"9"})", sim::WorldMode::Real, MARCH_FIRST_TICK, 1, 7,
       sim::FoundingMode::Established},
      {R"({"world_seed":7,"colony_id":-3})", sim::WorldMode::Real, MARCH_FIRST_TICK, 1, 7,
       sim::FoundingMode::Established},
      {R"({"world_seed":7,"colony_id":4294967295,"colony_seed":9})", sim::WorldMode::Real,
       MARCH_FIRST_TICK, 4294967295u, 9, sim::FoundingMode::Established},
      {R"({"world_seed":7,"colony_seed":-9,"founding_mode":"claustral"})", sim::WorldMode::Real,
       MARCH_FIRST_TICK, 1, 7, sim::FoundingMode::Claustral},
      {R"({"world_seed":7,"founding_mode":1,"species":3})", sim::WorldMode::Real, MARCH_FIRST_TICK,
       1, 7, sim::FoundingMode::Established},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto setup = parse_scenario_args(args_of(c.args), MARCH_FIRST);
    // gtest evaluates the streamed part only when the assertion fails, so error() is not called on
    // a successful setup.
    ASSERT_TRUE(setup.has_value()) << setup.error();
    EXPECT_EQ(setup->mode, c.mode);
    EXPECT_EQ(setup->start_tick, c.start_tick);
    EXPECT_EQ(setup->primary.colony_id, c.colony_id);
    EXPECT_EQ(setup->primary.colony_seed, c.colony_seed);
    EXPECT_EQ(setup->primary.founding, c.founding);
  }
}

// The ids run 3 then 2 to prove that the order of the arguments is kept and not sorted. Unknown
// keys such as "extra" and "z" are ignored, and a founding_mode of 2 counts as absent, so the
// second rival is established.
TEST(ParseScenarioArgs, RivalsInArgumentOrder) {
  const auto setup = parse_scenario_args(
      args_of(R"({"world_seed":7,"mode":"sandbox","rivals":[)"
              R"({"id":3,"seed":30,"nest_site":{"x":500,"y":40},"species":"lasius-niger",)"
              R"("founding_mode":"claustral","extra":1},)"
              R"({"id":2,"seed":20,"nest_site":{"x":100,"y":40,"z":1},"founding_mode":2}]})"),
      MARCH_FIRST);
  ASSERT_TRUE(setup.has_value()) << setup.error();
  ASSERT_EQ(setup->rivals.size(), 2u);
  // The extra parentheses keep the commas inside the braces from being read as separate macro
  // arguments.
  EXPECT_EQ(setup->rivals[0], (sim::ColonySetup{3, 1, 30, 500, 40, sim::FoundingMode::Claustral}));
  EXPECT_EQ(setup->rivals[1],
            (sim::ColonySetup{2, 1, 20, 100, 40, sim::FoundingMode::Established}));

  // A rivals value that isn't an array gives no rivals, just as an empty array does; only the
  // elements of a real array are checked.
  for (const char* none : {R"({"world_seed":7,"rivals":{}})", R"({"world_seed":7,"rivals":[]})",
                           R"({"world_seed":7,"rivals":"x"})"}) {
    SCOPED_TRACE(none);
    const auto empty = parse_scenario_args(args_of(none), MARCH_FIRST);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->rivals.empty());
  }
}

// An absent species is accepted, while text that is present must match exactly apart from the
// underscore rule: letter case, blanks and a trailing hyphen each cause a refusal.
TEST(CheckSpeciesId, UnderscoresReadAsHyphensAndNothingElseIsForgiven) {
  const struct {
    std::optional<std::string_view> text;
    bool accepted;
  } cases[] = {{std::nullopt, true},
               {"lasius-niger", true},
               {"lasius_niger", true},
               {"Lasius_niger", false},
               {"", false},
               {"lasius niger", false},
               {" lasius-niger", false},
               {"lasius-niger-", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.value_or("<none>")));
    // The second argument becomes the start of the message, which is how the same check can speak
    // of "species" for the primary colony and "rival species" for the others.
    const auto checked = check_species_id(c.text, "rival species");
    EXPECT_EQ(checked.has_value(), c.accepted);
    if (!checked) {
      EXPECT_EQ(checked.error(),
                "rival species must be one of the research-admitted profiles: lasius_niger");
    }
  }
}

// These arguments all pass parsing and are refused only when the world is set up, hence the shared
// "scenario setup rejected" prefix. For example, x = 600 fits u16 but lies beyond a map 554 tiles
// wide.
TEST(CreateScenario, ARefusedSetupChangesNothing) {
  // The world is stepped three ticks away from its start, so that a refusal which quietly
  // restarted it would show up in the status.
  ServerState state = test_server_state();
  (void)tool(state, "step", R"({"ticks":3})");
  const std::string before = status_text(state);
  const uint64_t next_sequence = state.terminal.next_sequence;

  // Neighbouring sites in this list are at least 30 tiles apart, above the minimum of 27, so the
  // rivals don't crowd each other and it is their number that is at fault.
  const std::string five_rivals =
      R"({"world_seed":7,"mode":"sandbox","rivals":[)"
      R"({"id":2,"seed":2,"nest_site":{"x":30,"y":40}},{"id":3,"seed":3,"nest_site":{"x":60,"y":40}},)"
      R"({"id":4,"seed":4,"nest_site":{"x":90,"y":40}},{"id":5,"seed":5,"nest_site":{"x":450,"y":40}},)"
      R"({"id":6,"seed":6,"nest_site":{"x":500,"y":40}}]})";
  // In the spacing case the sites are 340 - 327 = 13 tiles apart. In the duplicate seed case the
  // primary has no colony_seed, so it takes 7 from the world seed and clashes with the rival's 7.
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {five_rivals,
       "scenario setup rejected: 5 rivals exceeds the maximum of 4; remove a rival before "
       "adding another"},
      {R"({"world_seed":0,"mode":"sandbox","rivals":[{"id":2,"seed":5,"nest_site":{"x":340,"y":40}}]})",
       "scenario setup rejected: nest sites (327,40) and (340,40) are too close; keep at least 27 "
       "horizontal tiles between colony centres"},
      {R"({"world_seed":7,"rivals":[{"id":2,"seed":7,"nest_site":{"x":500,"y":40}}]})",
       "scenario setup rejected: duplicate colony seed 7"},
      {R"({"world_seed":7,"colony_id":2,"rivals":[{"id":2,"seed":8,"nest_site":{"x":500,"y":40}}]})",
       "scenario setup rejected: duplicate colony id 2"},
      {R"({"world_seed":7,"rivals":[{"id":2,"seed":8,"nest_site":{"x":600,"y":40}}]})",
       "scenario setup rejected: nest site (600,40) is outside the Standard map (554x312)"},
      {R"({"world_seed":7,"rivals":[{"id":2,"seed":8,"nest_site":{"x":500,"y":41}}]})",
       "scenario setup rejected: nest site (500,41) cannot fit an accessible starter nest; "
       "choose a clear site at depth 40 away from the pond and map edge"},
  };
  // One state goes through all the cases and is compared with the same snapshot each time, so a
  // change left behind by one refusal can't be hidden by the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolResult result = create(state, c.args);
    EXPECT_TRUE(result.is_error);
    EXPECT_EQ(result.text, c.message);
    EXPECT_EQ(status_text(state), before);
    EXPECT_EQ(state.seed, DEFAULT_SERVER_SEED);
    // The terminal is checked apart from the status: a refused call must not use up a sequence
    // number.
    EXPECT_EQ(state.terminal.next_sequence, next_sequence);
  }
}

// Construction's own failures cannot be reached through the tool's arguments; each kind still
// has its message and none stops the server.
TEST(CreateScenario, EveryKindOfRefusedStartHasItsMessage) {
  using app::WorldStartError;
  // The first kind wraps a setup error and must read exactly as the duplicate id refusal does
  // through the tool. The other three arise during construction and have texts without that
  // prefix.
  const struct {
    WorldStartError error;
    const char* message;
  } cases[] = {
      {{sim::SetupError{sim::SetupError::DuplicateColonyId{2}}},
       "scenario setup rejected: duplicate colony id 2"},
      {{WorldStartError::SharedSchedulerRequired{}},
       "scenario requires the shared ecosystem scheduler"},
      {{WorldStartError::NestPlacementUnresolved{{258, 40}}},
       "nest placement 258,40 is unresolved"},
      {{WorldStartError::PrimaryColonyMissing{}}, "scenario primary colony is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(scenario_start_error_text(c.error), c.message);
  }
}

// Pins, a cached save and a command history are put in place first, because a later check that
// they are empty proves nothing on a state that never held them.
TEST(CreateScenario, ASandboxScenarioReplacesSeedRunnerAndTerminal) {
  ServerState state = test_server_state();
  state.terminal.notebook.pins.push_back("status");
  state.runner.save_cache["kept in memory"] = {1, 2, 3};
  (void)tool(state, "run_command", R"({"command":"status"})");
  // Confirms that the command really reached the history before the scenario is expected to clear
  // it.
  ASSERT_FALSE(state.terminal.input_line.history.empty());

  const ToolResult result = create(
      state, R"({"world_seed":9,"mode":"sandbox","start_tick":1000,"colony_id":4,"colony_seed":40,)"
             R"("rivals":[{"id":2,"seed":20,"nest_site":{"x":500,"y":40}}]})");
  // A refusal is a plain sentence, so the test must stop here before the text is parsed as JSON.
  ASSERT_FALSE(result.is_error) << result.text;
  const Json status = Json::parse(result.text);
  EXPECT_EQ(status["worldMode"], "sandbox");
  EXPECT_EQ(status["timeControlsAllowed"], true);
  EXPECT_EQ(status["seed"], 9u);
  EXPECT_EQ(status["activeColonyId"], 4u);
  // The count is the primary colony plus its one rival; the active colony is the primary, id 4,
  // and not the lowest id.
  EXPECT_EQ(status["colonies"].size(), 2u);
  EXPECT_EQ(status["tick"], 1000u);
  EXPECT_EQ(state.seed, 9u);
  EXPECT_TRUE(state.terminal.notebook.pins.empty());
  EXPECT_TRUE(state.terminal.input_line.history.empty());
  // Saves held in memory belong to the replaced runner and go with it, so a session without a save
  // folder can't load them after a new scenario.
  EXPECT_TRUE(state.runner.save_cache.empty());
  // The tool answers with the status of the new world, so a client needs no second call to learn
  // what it got.
  EXPECT_EQ(status_text(state), result.text);

  // The scenario's world seed is the one the profile tool builds its isolated world from.
  const ToolResult profile = tool(state, "performance_profile", R"({"ticks":1})");
  ASSERT_FALSE(profile.is_error) << profile.text;
  EXPECT_EQ(Json::parse(profile.text)["seed"], 9u);
}

TEST(CreateScenario, ARealScenarioLocksExactTicks) {
  ServerState state = test_server_state();
  // The clock must be set before the scenario is created, because Real mode takes its start tick
  // from it at that moment. With the machine's own clock the expected tick would differ on each
  // run.
  state.runner.clocks = MARCH_FIRST;
  const ToolResult result = create(state, R"({"world_seed":7})");
  ASSERT_FALSE(result.is_error) << result.text;
  const Json status = Json::parse(result.text);
  EXPECT_EQ(status["worldMode"], "real");
  EXPECT_EQ(status["timeControlsAllowed"], false);
  EXPECT_EQ(status["seed"], 7u);
  EXPECT_EQ(status["tick"], MARCH_FIRST_TICK);
  // The runner keeps the setup it was started from, with the start tick already worked out from
  // the clock.
  ASSERT_TRUE(state.runner.scenario.has_value());
  EXPECT_EQ(state.runner.scenario->start_tick, MARCH_FIRST_TICK);

  // Even a single tick is refused: the lock depends on the mode and not on the amount asked for.
  const ToolResult step = tool(state, "step", R"({"ticks":1})");
  EXPECT_TRUE(step.is_error);
  EXPECT_EQ(step.text,
            "Real mode locks exact tick advancement; use the wall-clock scheduler or create a "
            "Sandbox scenario");
  const ToolResult profile = tool(state, "performance_profile", R"({"ticks":5})");
  EXPECT_TRUE(profile.is_error);
  EXPECT_EQ(profile.text, "performance_profile advances exact ticks and is Sandbox-only");
}

// Sandbox mode without a start_tick begins at tick 0, so no clock reading enters the world and the
// seeds alone decide the outcome.
TEST(CreateScenario, TheSameScenarioTwiceGivesTheSameWorld) {
  const std::string args =
      R"({"world_seed":11,"mode":"sandbox","rivals":[{"id":2,"seed":20,"nest_site":{"x":500,"y":40}}]})";
  std::string first;
  for (int run = 0; run < 2; ++run) {
    // A new state for each run means that equal results can't come from something carried over
    // from the first.
    ServerState state = test_server_state();
    ASSERT_FALSE(create(state, args).is_error);
    const ToolResult step = tool(state, "step", R"({"ticks":20})");
    ASSERT_FALSE(step.is_error) << step.text;
    // The first run stores its text and then matches itself; the comparison that counts is the
    // second run's, after the same 20 ticks.
    if (run == 0) first = step.text;
    EXPECT_EQ(step.text, first);
  }
}

}  // namespace
}  // namespace velmora::mcp
