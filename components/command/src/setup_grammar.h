#pragma once
// The canonical text of a setup action. Its parser, parse_setup, is declared with the other verb
// grammars.

#include <string>

#include "terminal_command.h"

namespace velmora::command {

// "setup <action>[ <value>]"; a start tick of 0 renders as "invented", the species as typed.
std::string format_setup(const SetupAction& action);

}  // namespace velmora::command
