#pragma once
// The canonical text of a colony command. Its parser, parse_colony, is declared with the other
// verb grammars.

#include <string>

#include "terminal_command.h"

namespace velmora::command {

// "colony list", "colony found|introduce|switch <n>" or "colony add <species> x,y".
std::string format_colony(const ColonyAction& action);

}  // namespace velmora::command
