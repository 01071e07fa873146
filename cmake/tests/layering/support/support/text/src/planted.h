#pragma once
// Hides a project header as a system one (the standard <numeric> passes), then reaches up
// into the simulation.
#include <numeric.h>

#include <numeric>

#include "core/grid.h"
#include "numeric.h"
