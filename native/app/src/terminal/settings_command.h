#pragma once
// The settings command: shows and changes the terminal's interface settings, opens the settings
// panel and switches start at login on or off. Nothing here is saved; a new terminal starts from
// the defaults.

#include <optional>
#include <string>
#include <string_view>

#include "autostart_backend.h"
#include "localiser.h"
#include "terminal_command.h"
#include "terminal_reply.h"
#include "terminal_settings.h"

namespace velmora::app {

// The parts of the terminal's state the settings command may change.
struct SettingsTarget {
  terminal_ui::TerminalSettings& settings;
  bool& settings_panel_open;
  bool& autostart_enabled;
  // The text of a failed start-up probe, until an enable or disable succeeds.
  std::optional<std::string>& autostart_error;
};

// Answers a settings command, with the command's canonical text; no reply for any other
// command. A rejected value changes nothing. A failed start-at-login change also writes one line
// to standard error (never standard output, which carries the protocol) and keeps the stored
// state and probe error as they were.
std::optional<records::TerminalReply> run_settings_command(
    const command::TerminalCommand& command, SettingsTarget target,
    const AutostartBackend& autostart, const localisation::Localiser& localiser);

// The localised name of a settings key ("text-scale", "volume fx", ...), ASCII case-insensitive.
std::string setting_display_name(const localisation::Localiser& localiser, std::string_view key);

// The localised current value of a settings key; start at login has none here.
std::string setting_display_value(const localisation::Localiser& localiser,
                                  const terminal_ui::TerminalSettings& settings,
                                  std::string_view key);

}  // namespace velmora::app
