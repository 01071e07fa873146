#pragma once
// Hides a support header as a system one.
#include <numeric.h>

#include "server.h"
