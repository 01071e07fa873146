#pragma once
// Hides a lower room's header as a system one, then reaches up into the world room.
#include <core/grid.h>

#include "core/grid.h"
#include "world/world.h"
