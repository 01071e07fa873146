#pragma once
// An ant's body, brought up to date first thing in its turn: it ages, tires and rests, escapes a
// flooded tile, gathers pathogens from dirty ground, catches and fights infections, spends and
// rebuilds its immune reserve, heals while resting and suffers from cold.

#include <cstddef>

#include "ants/ant_turn.h"

namespace velmora::sim {

// An ant that needs rest: weak, burdened with pathogens or low on immune reserve.
bool is_unwell(const AntStore& ants, size_t row);

// The needs update of ant `row`. Writes the ant's own columns (its position and state only when
// it escapes a flood), the colony's infection totals and, for the infection risks, the colony
// generator.
void update_needs(AntTurn& turn, size_t row);

// Above this hydration an ant is not thirsty and food in sight draws it.
inline constexpr float THIRSTY_AT = 0.25f;

}  // namespace velmora::sim
