#pragma once
// A site header that reaches up into the world room: the layering check must name this line.
#include "core/grid.h"
#include "world/world.h"
