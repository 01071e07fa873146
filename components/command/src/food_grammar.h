#pragma once
// The canonical text of a food command. Its parser, parse_food, is declared with the other verb
// grammars.

#include <string>

#include "terminal_command.h"

namespace velmora::command {

// "food x,y" with " insect" when the flag is set.
std::string format_food(const FoodCommand& food);

}  // namespace velmora::command
