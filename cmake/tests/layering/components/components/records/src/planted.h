#pragma once
// Hides a lower header as a system one, then reaches up into the command unit.
#include <snapshot/snapshot.h>

#include "snapshot/snapshot.h"
#include "terminal_command.h"
