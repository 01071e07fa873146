#pragma once
// The words of the settings verb that the terminal's settings record reads too, and the
// canonical text of a settings command. Its parser, parse_settings, is declared with the other
// verb grammars.

#include <span>
#include <string>
#include <string_view>

#include "terminal_command.h"

namespace velmora::command {

// The audio bus words in bus order: "master", "ambience", "fx", "ants", "predators", "music".
// A word's position is its bus number.
std::span<const std::string_view, 6> audio_bus_words();

// The values "settings contrast" accepts, in palette order: "standard", "high", "low",
// "protanopia", "deuteranopia", "tritanopia". A word's position is its palette number.
std::span<const std::string_view, 6> contrast_words();

// "settings[ <key>[ <value>]]" with key and value folded to lower case.
std::string format_settings(const SettingsCommand& settings);

}  // namespace velmora::command
