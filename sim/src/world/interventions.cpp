// The refusal texts of the player's interventions, and the rectangle filter the tile brush
// walks the predators with.

#include "world/interventions.h"

#include <algorithm>
#include <array>

namespace velmora::sim {

std::string_view describe(RelocationError e) {
  static constexpr std::array<std::string_view, RELOCATION_ERROR_CODES> TEXTS = {
      "destination is outside this world",
      "destination is not an open ant-farm tile",
      "entity is no longer present",
      "entity handle is invalid",
      "installed upgrades are fixed in place",
      "relocation target is not a movable ant-farm entity",
      "entity is currently being carried by an ant",
      "destination is at capacity",
      "predators must be placed on the exposed surface",
      "predators cannot be placed in water",
  };
  const auto i = static_cast<size_t>(e);
  return i < TEXTS.size() ? TEXTS[i] : std::string_view{};
}

std::string_view describe(InterventionRefusal r) {
  switch (r) {
    case InterventionRefusal::AntNotLive:
      return "ant is no longer live";
    case InterventionRefusal::AntAlreadyInfected:
      return "ant is already infected";
    case InterventionRefusal::PredatorOutsideWorld:
      return "predator position is outside this world";
    case InterventionRefusal::PredatorNotExposed:
      return "predators must be introduced on the exposed surface";
    case InterventionRefusal::PredatorNotReachable:
      return "predators must be introduced on a reachable surface tile";
    case InterventionRefusal::PredatorLimit:
      return "the site already has the maximum active predators";
    case InterventionRefusal::BrushOutsideWorld:
      return "tile brush extends outside this world";
    case InterventionRefusal::BrushTooLarge:
      return "tile brush area exceeds 4096 tiles";
    case InterventionRefusal::BrushOverUpgrade:
      return "an installed upgrade occupies the tile brush area";
    case InterventionRefusal::BrushOverEntity:
      return "a living or carried entity occupies the tile brush area";
  }
  return {};
}

std::optional<size_t> filter_points_in_rect(std::span<const TilePos> points, size_t from,
                                            uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  const uint16_t xmin = std::min(x0, x1), xmax = std::max(x0, x1);
  const uint16_t ymin = std::min(y0, y1), ymax = std::max(y0, y1);
  for (size_t i = from; i < points.size(); ++i) {
    const TilePos p = points[i];
    if (p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax) return i;
  }
  return std::nullopt;
}

}  // namespace velmora::sim
