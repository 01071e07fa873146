#pragma once
// Names a header that two rooms hold.
#include "clock.h"
