// The colony's daily granary spoilage and its hourly upkeep of crops, hydration, meals,
// humidifiers, feeders, corpses and surface food.
// TODO: build these phases; until then the granary, the crops and the surface food hold still.

#include "tick/tick_phases.h"

namespace velmora::sim {

void spoil_granary(World&) {}

void colony_hour(World&) {}

void site_hour(World&) {}

}  // namespace velmora::sim
