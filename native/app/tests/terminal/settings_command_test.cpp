/*
 * Checks the replies and state changes that run_settings_command produces when a setting is shown,
 * changed or refused, or the panel is opened. A typed line is parsed into a command, and run
 * passes it on with a target built from the fixture's fields, so a test reads the outcome back
 * from those same fields. Start-at-login requests end in counters and errors chosen by the test
 * instead of the platform. Fields carry over from one command to the next within a test, so a
 * table row that depends on a starting value has to set it first.
 */
#include "settings_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "command_parser.h"
#include "view_test_support.h"

namespace velmora::app {
namespace {

using command::SettingsCommand;
using command::TerminalCommand;
using records::ReplySeverity;
using records::TerminalReply;
using terminal_ui::TerminalSettings;
using testing_support::builtin;
using testing_support::parsed_command;

// A terminal's settings fields, and a start-at-login backend whose answers the test chooses.
class SettingsCommandTest : public ::testing::Test {
 protected:
  // The target is rebuilt from the fixture's fields on each call, and changes made through it are
  // visible in those fields afterwards. A command that gets no reply is reported here, but
  // EXPECT_TRUE does not end the test: the caller goes on with a default reply, and its own
  // mismatches then follow from that first failure.
  TerminalReply run(const TerminalCommand& command) {
    // The status probe answers false whatever was enabled before, so a reply of "enabled" has to
    // come from autostart_enabled and not from a fresh probe.
    const AutostartBackend backend{
        [] { return Result<bool, platform::AutostartError>(false); },
        [this]() -> Result<Unit, platform::AutostartError> {
          // Counted before the error check, so a failed attempt counts as a call too.
          ++enable_calls;
          if (enable_error) return Fail{*enable_error};
          return Unit{};
        },
        [this]() -> Result<Unit, platform::AutostartError> {
          ++disable_calls;
          if (disable_error) return Fail{*disable_error};
          return Unit{};
        },
    };
    auto reply = run_settings_command(
        command, SettingsTarget{settings, panel_open, autostart_enabled, autostart_error}, backend,
        builtin());
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(TerminalReply{});
  }
  // Goes through the parser, so a value the parser refuses cannot be tested this way; such tests
  // build the command themselves and use the other overload.
  TerminalReply run(std::string_view line) { return run(parsed_command(line)); }

  TerminalSettings settings;
  bool panel_open = false;
  bool autostart_enabled = false;
  // Text of the last failed status read. While it is set, showing autostart reports it instead of
  // a value.
  std::optional<std::string> autostart_error;
  // Empty means the change succeeds. Once set, an error stays for later calls until the test
  // clears it.
  std::optional<platform::AutostartError> enable_error;
  std::optional<platform::AutostartError> disable_error;
  int enable_calls = 0;
  int disable_calls = 0;
};

TEST_F(SettingsCommandTest, NoKeyShowsTheHelp) {
  const TerminalReply reply = run("settings");
  EXPECT_EQ(reply.title, "Settings");
  EXPECT_EQ(reply.body,
            "Type settings <key> to show a setting, or settings <key> <value> to change it.");
  EXPECT_EQ(reply.severity, ReplySeverity::Informational);
  EXPECT_EQ(reply.canonical, "settings");
  EXPECT_EQ(settings, TerminalSettings{});
  EXPECT_FALSE(panel_open);
}

// Unlike the bare command, this one changes state: the panel flag is the effect and the reply only
// confirms it.
TEST_F(SettingsCommandTest, ScreenOpensThePanel) {
  const TerminalReply reply = run("settings screen");
  EXPECT_EQ(reply.title, "Settings screen");
  EXPECT_EQ(reply.body, "opened");
  EXPECT_EQ(reply.severity, ReplySeverity::Success);
  EXPECT_EQ(reply.canonical, "settings screen");
  EXPECT_TRUE(panel_open);
}

TEST_F(SettingsCommandTest, AppliesAcceptedValues) {
  // Body and canonical text treat a number differently: "2.0" is shown as 2x but stays "2.0" in
  // the canonical text, and "+0" is shown as 0% but stays "+0". A word is lowered instead, so HIGH
  // becomes high. The lambdas capture nothing, which lets them convert to the plain function
  // pointer in the row.
  const struct {
    const char* line;
    const char* body;
    const char* canonical;
    void (*expect)(const TerminalSettings&);
  } cases[] = {
      {"settings text-scale 0.8", "Text scale is now 0.8x", "settings text-scale 0.8",
       [](const TerminalSettings& s) { EXPECT_EQ(s.text_scale, 0.8f); }},
      {"settings text-scale 2.0", "Text scale is now 2x", "settings text-scale 2.0",
       [](const TerminalSettings& s) { EXPECT_EQ(s.text_scale, 2.0f); }},
      {"settings volume master 100", "Master is now 100%", "settings volume master 100",
       [](const TerminalSettings& s) { EXPECT_EQ(s.volumes[0], 100); }},
      {"settings volume fx +0", "FX is now 0%", "settings volume fx +0",
       [](const TerminalSettings& s) { EXPECT_EQ(s.volumes[2], 0); }},
      {"settings motion off", "Motion is now reduced", "settings motion off",
       [](const TerminalSettings& s) { EXPECT_EQ(s.motion, 1); }},
      {"settings reduced-audio reduced", "Low-stimulation audio is now enabled",
       "settings reduced-audio reduced",
       [](const TerminalSettings& s) { EXPECT_TRUE(s.reduced_audio); }},
      {"settings contrast HIGH", "Colour theme is now High contrast", "settings contrast high",
       [](const TerminalSettings& s) { EXPECT_EQ(s.theme, terminal_ui::ThemePalette::High); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Back to the defaults, so a row cannot pass on a value that an earlier row left behind.
    settings = TerminalSettings{};
    const TerminalReply reply = run(c.line);
    EXPECT_EQ(reply.title, "Setting applied");
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.severity, ReplySeverity::Success);
    EXPECT_EQ(reply.canonical, c.canonical);
    c.expect(settings);
  }
}

TEST_F(SettingsCommandTest, ReducedAudioFullSwitchesItOff) {
  // Starts from true because the default is already off; otherwise a command that did nothing
  // would pass.
  settings.reduced_audio = true;
  const TerminalReply reply = run("settings reduced-audio full");
  EXPECT_EQ(reply.body, "Low-stimulation audio is now disabled");
  EXPECT_FALSE(settings.reduced_audio);
}

// The parser refuses most of these already; the step refuses whatever reaches it.
TEST_F(SettingsCommandTest, RejectsValuesOutsideTheirForms) {
  // The numbers sit just outside the accepted ranges: 0.79 and 2.01 around 0.8 to 2.0, and 101 and
  // -1 around 0 to 100. NaN compares false with both bounds, so a test for "too small or too
  // large" alone would let it through. 1e40 is beyond the largest float, and 256 would turn into 0
  // if it were cut to eight bits before the range check. The word "reduced" is valid for
  // reduced-audio but not for autostart.
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"text-scale", "0.79"},   {"text-scale", "2.01"},     {"text-scale", "inf"},
      {"text-scale", "nan"},    {"text-scale", "-nan"},     {"text-scale", "1e40"},
      {"text-scale", "0x1"},    {"text-scale", " 1"},       {"text-scale", ""},
      {"volume master", "101"}, {"volume master", "-1"},    {"volume master", "256"},
      {"volume master", "5.0"}, {"volume nosuch", "50"},    {"motion", "sideways"},
      {"contrast", "neon"},     {"reduced-audio", "maybe"}, {"autostart", "reduced"},
      {"screen", "now"},        {"brightness", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " '" << c.value << "'");
    // Differs from the default of 1, so a refusal that reset the settings would show up as a
    // change.
    settings.text_scale = 1.5f;
    const TerminalSettings before = settings;
    // Built directly to get past the parser. The bus is part of the key, as in "volume master",
    // and the value is separate.
    const TerminalCommand command{SettingsCommand{c.key, c.value}};
    const TerminalReply reply = run(command);
    EXPECT_EQ(reply.title, "Setting rejected");
    EXPECT_EQ(reply.body,
              "accepted keys: contrast, motion, reduced-audio, text-scale, autostart and volume; "
              "run settings with no value to see the accepted forms");
    EXPECT_EQ(reply.severity, ReplySeverity::Error);
    EXPECT_EQ(reply.canonical, command.fmt());
    EXPECT_EQ(settings, before);
    EXPECT_FALSE(panel_open);
    // Neither counter can be negative, so a sum of 0 means that neither backend call was made.
    EXPECT_EQ(enable_calls + disable_calls, 0);
  }
}

TEST_F(SettingsCommandTest, ShowsCurrentValues) {
  // Scale is shown with at most one decimal. 1.25 is exact in binary and therefore a true tie,
  // which goes to the even digit: 1.2, not 1.3. The rows for other keys rely on the fixture's
  // default values.
  const struct {
    float text_scale;
    const char* line;
    const char* body;
  } cases[] = {
      {1.0f, "settings text-scale", "Text scale: 1x"},
      {1.5f, "settings text-scale", "Text scale: 1.5x"},
      {1.25f, "settings text-scale", "Text scale: 1.2x"},  // ties to even
      {1.0f, "settings volume fx", "FX: 70%"},
      {1.0f, "settings volume music", "Music: 75%"},
      {1.0f, "settings motion", "Motion: full"},
      {1.0f, "settings contrast", "Colour theme: Standard"},
      {1.0f, "settings reduced-audio", "Low-stimulation audio: disabled"},
      {1.0f, "settings autostart", "Autostart: disabled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    settings.text_scale = c.text_scale;
    const TerminalReply reply = run(c.line);
    EXPECT_EQ(reply.title, "Setting");
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.severity, ReplySeverity::Informational);
    EXPECT_EQ(reply.canonical, c.line);
  }
}

// These functions see only the settings and a key, and start-at-login is not part of the settings,
// so its value reads "unknown" here. Keys match in either case. An unknown bus still gets the
// general name "Audio volume", while a key with no setting behind it falls back to "Setting".
TEST(SettingDisplay, NamesAndValuesOfEveryKeyForm) {
  const TerminalSettings settings;
  const struct {
    const char* key;
    const char* name;
    const char* value;
  } cases[] = {
      {"text-scale", "Text scale", "1x"},
      {"Motion", "Motion", "full"},
      {"contrast", "Colour theme", "Standard"},
      {"autostart", "Autostart", "unknown"},
      {"reduced-audio", "Low-stimulation audio", "disabled"},
      {"volume master", "Master", "25%"},
      {"VOLUME FX", "FX", "70%"},
      {"volume nosuch", "Audio volume", "unknown audio bus"},
      {"screen", "Setting", "unknown"},
      {"", "Setting", "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(setting_display_name(builtin(), c.key), c.name);
    EXPECT_EQ(setting_display_value(builtin(), settings, c.key), c.value);
  }
}

// The four commands share one state and their order matters: the error is reported, the successful
// change clears it, and the next show then reads the flag that the change stored.
TEST_F(SettingsCommandTest, AFailedProbeIsReportedUntilAChangeSucceeds) {
  autostart_error = "Path error: boom";
  TerminalReply reply = run("settings autostart");
  EXPECT_EQ(reply.title, "Autostart error");
  EXPECT_EQ(reply.body, "Failed to read autostart status: Path error: boom");
  EXPECT_EQ(reply.severity, ReplySeverity::Error);
  EXPECT_EQ(reply.canonical, "settings autostart");

  reply = run("settings autostart on");
  EXPECT_EQ(reply.title, "Setting applied");
  EXPECT_EQ(reply.body, "Autostart is now enabled");
  EXPECT_EQ(reply.severity, ReplySeverity::Success);
  EXPECT_EQ(enable_calls, 1);
  EXPECT_TRUE(autostart_enabled);
  EXPECT_FALSE(autostart_error.has_value());

  reply = run("settings autostart");
  EXPECT_EQ(reply.title, "Setting");
  EXPECT_EQ(reply.body, "Autostart: enabled");
  EXPECT_EQ(reply.severity, ReplySeverity::Informational);

  // "disabled" works as a value here just as "off" does in the failure test.
  reply = run("settings autostart disabled");
  EXPECT_EQ(reply.body, "Autostart is now disabled");
  EXPECT_EQ(disable_calls, 1);
  EXPECT_FALSE(autostart_enabled);
}

// The failure line goes to standard error only: standard output carries the protocol.
TEST_F(SettingsCommandTest, AFailedChangeWritesOneLineToStandardErrorAndKeepsTheState) {
  const struct {
    const char* line;
    bool enabled_before;
    const char* body;
  } cases[] = {
      {"settings autostart on", false, "Failed to enable autostart: Registry error: denied"},
      {"settings autostart off", true, "Failed to disable autostart: Registry error: denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Both errors are set, so the line alone decides which call fails and which wording is
    // expected. The reply puts the kind, "Registry error", before the message "denied".
    enable_error = disable_error =
        platform::AutostartError{platform::AutostartError::Kind::Registry, "denied"};
    autostart_enabled = c.enabled_before;
    // A successful change clears this text, so finding it intact afterwards shows that the failed
    // one left it alone.
    autostart_error = "IO error: earlier";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const TerminalReply reply = run(c.line);
    // Both captures end before the first expectation below, because a failure message printed
    // during a capture would be swallowed by it.
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(reply.title, "Autostart error");
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.severity, ReplySeverity::Error);
    EXPECT_EQ(reply.canonical, c.line);
    EXPECT_EQ(err, std::string(c.body) + "\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(autostart_enabled, c.enabled_before);
    EXPECT_EQ(autostart_error, "IO error: earlier");
  }
}

// Calls the function directly, since run treats a missing reply as a failure. The backend is left
// default-built because a command of another kind has to be turned away before any start-at-login
// call.
TEST_F(SettingsCommandTest, OtherCommandsAreNotAnswered) {
  const auto reply =
      run_settings_command(parsed_command("legend"),
                           SettingsTarget{settings, panel_open, autostart_enabled, autostart_error},
                           AutostartBackend{}, builtin());
  EXPECT_FALSE(reply.has_value());
}

}  // namespace
}  // namespace velmora::app
