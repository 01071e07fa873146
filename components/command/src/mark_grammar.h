#pragma once
// The canonical text of a mark command. Its parser, parse_mark, is declared with the other verb
// grammars.

#include <string>

#include "terminal_command.h"

namespace velmora::command {

// "mark excavate rect x0,y0 x1,y1" with the corners in the order typed, or "mark clear".
std::string format_mark(const MarkCommand& mark);

}  // namespace velmora::command
