#pragma once
// The canonical texts of the tile commands (one tile and a rectangle). Their parser, parse_tile,
// is declared with the other verb grammars.

#include <string>

#include "terminal_command.h"

namespace velmora::command {

// "tile <material> x,y".
std::string format_tile(const TileCommand& tile);
// "tile <material> rect x0,y0 x1,y1" with the corners in the order typed.
std::string format_tile_rect(const TileRectCommand& rect);

}  // namespace velmora::command
