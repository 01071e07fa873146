#pragma once
// The texts of the colony command (run_colony_command, in terminal_handlers.h): why a colony
// could not be founded or opened, and one row of the colony list.

#include <string>

#include "colonies.h"
#include "localiser.h"

namespace velmora::app {

// Why founding, introducing or switching a colony failed. The unknown colony's id is written in
// plain digits; the simulation's own refusal words are not shown.
std::string colony_error_text(const localisation::Localiser& localiser, const ColonyError& error);

// One colony of the list: its id, whether it is in view, its seed and, when it has any, its
// founder lineage and whether it came from outside, in that order.
std::string colony_list_row(const localisation::Localiser& localiser, const ColonySummary& colony);

}  // namespace velmora::app
