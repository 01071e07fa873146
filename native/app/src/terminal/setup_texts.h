#pragma once
// The words of a world setup: the ten summary lines "setup show" and the wizard display, and the
// text of every reason validation gives for refusing a setup. World-start failures are in
// terminal_handlers.h beside the handlers that show them.

#include <string>
#include <vector>

#include "localiser.h"
#include "setup/world_setup.h"

namespace velmora::app {

// The summary of a setup, one entry per line, always ten: mode, world seed, primary colony,
// founding, rivals, brood pace, start, landscape, map and weather. A primary nest at (0, 0) is
// shown at the site the world will give it, and a landscape drawn from the seed by the landscape
// the seed gives. Seeds and coordinates are plain digits; the start tick and the map's size are
// grouped in the locale's way.
std::vector<std::string> wizard_summary_text(const localisation::Localiser& localiser,
                                             const sim::WorldSetup& setup);

// Why validation refused a setup. Ids, seeds and coordinates are plain digits; counts, the
// maximum, the map's width and height, the nest depth and the minimum spacing are grouped.
std::string setup_error_text(const localisation::Localiser& localiser,
                             const sim::SetupError& error);

}  // namespace velmora::app
