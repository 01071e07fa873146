#pragma once
// Brood development and emergence, and the lifespan a new worker is given.

#include <cstdint>

#include "world/world.h"

namespace velmora::sim {

// How fast brood develops at a temperature in degrees C: 1 between 22 and 28, up to 1.25 in the
// heat, falling to 0 at 0 degrees and below. A temperature that is not a number gives 0.
float brood_temperature_factor(float celsius);

// A new worker's lifespan in ticks: 90 % to 110 % of a nominal span that shortens once the
// colony has survived two winters and lengthens with the colony trait of value 2. Draws once
// from the colony generator.
uint32_t worker_lifespan(Colony& colony);

// `steps` development steps of every brood item at the temperatures of this moment, each
// followed by the emergence of what finished, as the calendar steps of one offline hour run
// them: no larva loses condition to its surroundings, and winter is the caller's to test.
// `heaters` is the colony's heater warmth, synced with its placed upgrades. Returns the workers
// that emerged.
uint32_t develop_brood_offline(World& world, uint32_t steps, const HeaterWarmth& heaters);

}  // namespace velmora::sim
