#pragma once
// Brood care: nurses pick up brood, carry each item to a tile whose warmth and depth suit its
// stage, set it down on moist ground and feed hungry larvae from their crops.

#include <cstddef>

#include "ants/ant_turn.h"

namespace velmora::sim {

// Walks to the nearest brood item no other ant holds and picks it up once beside it.
BehaviourState find_brood_step(AntTurn& turn, size_t row);
// Carries the held item toward the best tile of the 5 x 5 window around the ant; the item
// travels with the ant.
BehaviourState carry_brood_step(AntTurn& turn, size_t row);
// Sets the held item down, on a moister neighbour when the ant's tile is dry. Always FeedLarva.
BehaviourState place_brood_step(AntTurn& turn, size_t row);
// Feeds an unfed larva on or next to the ant's tile from the crop, else walks toward the
// nearest one.
BehaviourState feed_larva_step(AntTurn& turn, size_t row);

}  // namespace velmora::sim
