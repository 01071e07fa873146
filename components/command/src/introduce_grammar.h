#pragma once
// The canonical text of an introduce command. Its parser, parse_introduce, is declared with the
// other verb grammars.

#include <string>

#include "terminal_command.h"

namespace velmora::command {

// "introduce predator <kind> x,y", "introduce disease <subject>" or "introduce hazard x,y <n>".
std::string format_introduce(const Intervention& intervention);

}  // namespace velmora::command
