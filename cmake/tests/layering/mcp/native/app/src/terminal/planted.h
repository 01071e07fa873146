#pragma once
// Reaches up into the server.
#include "numeric.h"
#include "server.h"
