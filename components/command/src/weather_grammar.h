#pragma once
// The canonical text of a weather command. Its parser, parse_weather, is declared with the other
// verb grammars.

#include <string>

#include "terminal_command.h"

namespace velmora::command {

// "weather <word>".
std::string format_weather(const WeatherCommand& weather);

}  // namespace velmora::command
