/*
 * Fixes what a new terminal session starts with, how the start-at-login answer is stored, what
 * reset_input clears, and the default world setup. new_terminal_state receives the start-at-login
 * query as a callable, so the tests hand it a prepared answer and the result does not depend on
 * the machine.
 */
#include "terminal_state.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "message_keys.h"

namespace velmora::app {
namespace {

// The answer is captured by value, so the probe stays valid after this function returns and gives
// the same result on each call.
AutostartProbe answering(Result<bool, platform::AutostartError> answer) {
  return [answer] { return answer; };
}

TEST(TerminalState, AFreshStateStartsFromTheDefaults) {
  const TerminalState state = new_terminal_state(answering(false));
  EXPECT_EQ(state.next_sequence, 1u);
  EXPECT_EQ(state.settings.text_scale, 1.0f);
  EXPECT_EQ(state.settings.volumes, (std::array<uint8_t, 6>{25, 30, 70, 30, 45, 75}));
  EXPECT_EQ(state.settings.theme, terminal_ui::ThemePalette::Standard);
  EXPECT_EQ(state.settings.motion, 0);
  EXPECT_FALSE(state.settings.reduced_audio);
  EXPECT_TRUE(state.notebook.pins.empty());
  EXPECT_TRUE(state.notebook.watches.empty());
  EXPECT_TRUE(state.pending_results.empty());
  EXPECT_FALSE(state.save_dir);
  EXPECT_FALSE(state.pending_setup);
  EXPECT_FALSE(state.legend_visible);
  EXPECT_FALSE(state.wizard_open);
  EXPECT_FALSE(state.settings_panel_open);
  EXPECT_EQ(state.wizard_step, 0);
  EXPECT_TRUE(state.input_line.text.empty());
  EXPECT_EQ(state.input_line.cursor, 0u);
  EXPECT_TRUE(state.input_line.history.empty());
  EXPECT_EQ(state.localiser.current_catalogue().code, "en-GB");
  EXPECT_EQ(state.localiser.translate(localisation::keys::TERMINAL_QUERY_ANTS.key), "Ant query");
}

// A Result holding false is still a success: "off" leaves the error empty, while a failure also
// reads as not enabled but stores a message. The error kind picks the prefix, "Registry error: "
// or "IO error: ".
TEST(TerminalState, TheStartAtLoginProbe) {
  using Kind = platform::AutostartError::Kind;
  const struct {
    const char* name;
    Result<bool, platform::AutostartError> answer;
    bool enabled;
    std::optional<std::string> error;
  } cases[] = {
      {"on", true, true, std::nullopt},
      {"off", false, false, std::nullopt},
      {"registry", Fail{platform::AutostartError{Kind::Registry, "no start command"}}, false,
       "Registry error: no start command"},
      {"io", Fail{platform::AutostartError{Kind::Io, "Permission denied"}}, false,
       "IO error: Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalState state = new_terminal_state(answering(c.answer));
    EXPECT_EQ(state.autostart_enabled, c.enabled);
    EXPECT_EQ(state.autostart_error, c.error);
  }
}

TEST(TerminalState, ResetInputKeepsTheHistory) {
  TerminalState state = new_terminal_state(answering(false));
  state.input_line.insert_text("STATUS", terminal_ui::NO_EDIT_KIND);
  ASSERT_TRUE(state.input_line.submit());
  state.reset_input();
  state.input_line.insert_text("frobnicate", terminal_ui::NO_EDIT_KIND);
  // A line that does not parse is still added to the history, with its input but without a
  // canonical form.
  ASSERT_FALSE(state.input_line.submit());
  // The error must be present here, or its absence after the reset would prove nothing.
  ASSERT_TRUE(state.input_line.last_error);

  state.reset_input();
  EXPECT_TRUE(state.input_line.text.empty());
  EXPECT_EQ(state.input_line.cursor, 0u);
  EXPECT_FALSE(state.input_line.last_error);
  EXPECT_TRUE(state.input_line.undo.empty());
  // This has to be an ASSERT, since the checks below index the history and would read past its end
  // if an entry were lost.
  ASSERT_EQ(state.input_line.history.size(), 2u);
  EXPECT_EQ(state.input_line.history[0].canonical, "status");
  EXPECT_EQ(state.input_line.history[1].input, "frobnicate");
  EXPECT_FALSE(state.input_line.history[1].canonical);
}

TEST(TerminalState, TheDefaultWorldSetup) {
  const sim::WorldSetup setup = default_world_setup();
  // The seed is written in hexadecimal and in decimal, and the primary colony below carries the
  // same number as its own seed. Changing it changes the world that a default setup starts.
  EXPECT_EQ(setup.world_seed, 0x56454C4D4F524101ull);
  EXPECT_EQ(setup.world_seed, 6216458755581821185ull);
  EXPECT_EQ(setup.start_tick, 0u);
  EXPECT_EQ(setup.primary,
            (sim::ColonySetup{1, 1, 0x56454C4D4F524101ull, 0, 0, sim::FoundingMode::Established}));
  EXPECT_TRUE(setup.rivals.empty());
  EXPECT_EQ(setup.brood_pacing, sim::BroodPacing::Real);
  EXPECT_FALSE(setup.landscape);
  EXPECT_EQ(setup.map_size, sim::MapSize::Standard);
  EXPECT_EQ(setup.mode, sim::WorldMode::Real);
  EXPECT_TRUE(setup.validate());
}

}  // namespace
}  // namespace velmora::app
