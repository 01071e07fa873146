// The player's interventions that act on one entity or on the site as a whole, their refusal
// texts, and the rectangle filter the tile brush walks the predators with.

#include "world/interventions.h"

#include <algorithm>
#include <array>

#include "fatal.h"
#include "numeric.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

// An infection the player brings in starts at least this heavy.
constexpr float INFECTED_BIOBURDEN = 0.6f;

}  // namespace

// The code's byte value is the index into the table, so the texts must stay in the order of the
// enumeration: Carried is 6 and picks the seventh text. A byte past the table gives an empty view
// instead of reading beyond it.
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

// Each case returns its own text, so the order of the enumerators doesn't matter here. A value
// that matches no case falls through to the empty view at the end.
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
  // Sorting each axis on its own lets the corners come in any order: (7, 2) and (3, 5) give
  // columns 3 to 7 and rows 2 to 5, edges included.
  const uint16_t xmin = std::min(x0, x1), xmax = std::max(x0, x1);
  const uint16_t ymin = std::min(y0, y1), ymax = std::max(y0, y1);
  // A start at or past the end skips the loop and gives none, so passing the previous answer + 1
  // ends the walk cleanly after a match on the last point.
  for (size_t i = from; i < points.size(); ++i) {
    const TilePos p = points[i];
    if (p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax) return i;
  }
  return std::nullopt;
}

// Enumeration bytes from outside are refused where commands enter; one that gets this far is a
// fault of the caller, and would index past the tables that key on it.
void require_known(TileMaterial m) {
  if (to_byte(m) >= enum_count<TileMaterial>) fatal("tile material outside its enumeration");
}
void require_known(PredatorKind k) {
  if (to_byte(k) >= enum_count<PredatorKind>) fatal("predator kind outside its enumeration");
}
void require_known(Weather w) {
  if (to_byte(w) >= enum_count<Weather>) fatal("weather outside its enumeration");
}

// Answers only yes or no and changes nothing. The tests run from the cheapest facts to the tile
// itself, and the later ones rely on the earlier ones having passed.
bool World::validate_upgrade_placement(uint8_t kind, uint16_t x, uint16_t y) const {
  // This must come before the ownership test, which shifts by kind - 1: a kind of 0 would shift by
  // a negative amount. Kind 1 tests bit 0 of the owned upgrades and kind 3 tests bit 2.
  if (kind < 1 || kind > 3) return false;
  if ((owned_upgrades & (1u << (kind - 1))) == 0) return false;
  // The position must lie in the live map and also in the fixed grid, because the next test
  // indexes the site's tiles with it.
  if (x >= map_width || y >= map_height || !in_grid(x, y)) return false;
  if (site.tiles[tile_index(x, y)] == TileMaterial::Water) return false;
  // A feeder belongs on the surface band, on a tile an ant can cling to. The other kinds must
  // stand at or below the first underground row, under the plain standing test.
  if (static_cast<PlacedUpgradeKind>(kind) == PlacedUpgradeKind::Feeder) {
    return y < SURFACE_ROWS && is_clinging_standable(site, x, y);
  }
  return y >= UNDERGROUND_FIRST_ROW && is_standable(site, x, y);
}

// The handle is checked before its row is used, as the row alone can't tell whether the ant it
// named is still there. Both refusals come before the first write, so a refused call leaves the
// ant and the total untouched.
Result<Unit, InterventionRefusal> World::infect_ant(AntHandle ant) {
  if (!ants.is_live(ant)) return Fail{InterventionRefusal::AntNotLive};
  const size_t row = ant.row;
  if (ants.infected[row] != 0) return Fail{InterventionRefusal::AntAlreadyInfected};
  ants.infected[row] = 1;
  ants.infection_ticks[row] = 1;
  // Raises the load to the floor but never lowers it: an ant at 0.2 goes to 0.6, one at 0.8 stays
  // at 0.8.
  ants.bioburden[row] = nan_max(ants.bioburden[row], INFECTED_BIOBURDEN);
  infections_caught_total = sat_inc(infections_caught_total);
  return Unit{};
}

// The order of the tests decides which refusal a caller sees when several apply: a tile off the
// map is reported as outside even when a predator is already present. The tile is examined only
// once the position is known to be within the live map.
Result<uint32_t, InterventionRefusal> World::introduce_predator(uint16_t x, uint16_t y,
                                                                PredatorKind kind) {
  require_known(kind);
  if (x >= map_width || y >= map_height) return Fail{InterventionRefusal::PredatorOutsideWorld};
  if (y >= EXPOSED_ROWS) return Fail{InterventionRefusal::PredatorNotExposed};
  if (!is_clinging_standable(site, x, y)) return Fail{InterventionRefusal::PredatorNotReachable};
  // One predator at a time: a second would be more than a small colony can answer.
  if (!site.predators.empty()) return Fail{InterventionRefusal::PredatorLimit};
  // The id the store hands out goes both into the event and back to the caller, so the two can be
  // matched.
  const uint32_t id = site.predators.add(x, y, kind);
  EventPayload e;
  e.predator_id = id;
  e.predator_kind = to_byte(kind);
  push_event(events, site.tick, WorldEventKind::PredatorArrived, x, y, e);
  return id;
}

// An empty argument is passed on as it is, without the range check. The result tells whether the
// current weather changed, not whether the override was accepted.
std::optional<Weather> World::set_weather_override(std::optional<Weather> weather) {
  if (weather) require_known(*weather);
  const Weather before = site.current_weather();
  site.apply_weather_override(weather);
  const Weather after = site.current_weather();
  // The override has been applied even when this returns none: forcing the weather that already
  // prevails changes nothing visible, so no event is pushed.
  if (after == before) return std::nullopt;
  EventPayload p;
  p.colony = colony_id;
  // Weather has no tile of its own, so the event is placed at this colony's nest entrance.
  push_event(events, site.tick, weather_event_kind(after), nest_entrance.x, nest_entrance.y, p);
  return after;
}

}  // namespace velmora::sim
