#pragma once
// The canonical text of an upgrade command. Its parser, parse_upgrade, is declared with the other
// verb grammars.

#include <string>

#include "terminal_command.h"

namespace velmora::command {

// "upgrade buy <kind>" or "upgrade place <kind> x,y".
std::string format_upgrade(const UpgradeCommand& upgrade);

}  // namespace velmora::command
