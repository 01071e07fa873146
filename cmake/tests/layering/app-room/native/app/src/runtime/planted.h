#pragma once
// Hides a header of its own room as a system one, climbs out, reaches up into persistence.
#include <runner.h>

#include "../persistence/persistence_command.h"
#include "persistence_command.h"
#include "runner.h"
