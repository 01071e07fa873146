// TODO: the checks and effects of the player's interventions; until they are built every one
// refuses and changes nothing.

#include "world/world.h"

namespace velmora::sim {

// Answers the player's intervention calls on the world with fixed results: the parameters are
// unnamed and no member is read or written, so the outcome depends on neither the arguments nor
// the order of calls. Refusals travel as a Fail holding an enum reason, except for the placement
// check, which answers with a plain false.
bool World::validate_upgrade_placement(uint8_t, uint16_t, uint16_t) const { return false; }

Result<Unit, InterventionRefusal> World::infect_ant(AntHandle) {
  // The reason is a constant, so it tells the caller nothing about whether the handle was live.
  return Fail{InterventionRefusal::AntNotLive};
}

Result<uint32_t, InterventionRefusal> World::introduce_predator(uint16_t, uint16_t, PredatorKind) {
  return Fail{InterventionRefusal::PredatorOutsideWorld};
}

Result<Unit, RelocationError> World::relocate_ant(AntHandle, uint16_t, uint16_t) {
  return Fail{RelocationError::EntityGone};
}
Result<Unit, RelocationError> World::relocate_alate(uint32_t, uint16_t, uint16_t) {
  return Fail{RelocationError::EntityGone};
}
Result<Unit, RelocationError> World::relocate_brood(uint32_t, uint16_t, uint16_t) {
  return Fail{RelocationError::EntityGone};
}
Result<Unit, RelocationError> World::relocate_food(uint32_t, uint16_t, uint16_t) {
  return Fail{RelocationError::EntityGone};
}
Result<Unit, RelocationError> World::relocate_corpse(uint32_t, uint16_t, uint16_t) {
  return Fail{RelocationError::EntityGone};
}
Result<Unit, RelocationError> World::relocate_predator(uint32_t, uint16_t, uint16_t) {
  return Fail{RelocationError::EntityGone};
}

Result<Unit, InterventionRefusal> World::apply_tile_brush(uint16_t, uint16_t, uint16_t, uint16_t,
                                                          TileMaterial) {
  return Fail{InterventionRefusal::BrushOutsideWorld};
}

// The return type has no error channel: an empty optional comes back whether the argument holds a
// weather or not.
std::optional<Weather> World::set_weather_override(std::optional<Weather>) { return std::nullopt; }

}  // namespace velmora::sim
