// Founding a further colony on a running shared site, under the nest rules.

#include <algorithm>
#include <string>
#include <utility>

#include "ecosystem/ecosystem.h"
#include "ecosystem/founding.h"
#include "numeric.h"
#include "setup/starter_nest.h"
#include "setup/world_setup.h"

namespace velmora::sim {
namespace {

std::string site_text(uint16_t x, uint16_t y) {
  return "nest site (" + std::to_string(x) + "," + std::to_string(y) + ")";
}

// The first rule the requested site breaks, in the order that decides the message; none when
// the colony may be founded.
std::optional<std::string> refusal(const std::vector<Colony>& dormant, const World& world,
                                   uint32_t id, uint16_t x, uint16_t y) {
  // The dormant list leaves out the active colony, which takes up the one place subtracted here.
  if (dormant.size() >= MAX_COLONIES - 1) {
    return "the shared site already has the maximum five colonies";
  }
  // The active colony's id has to be tested separately, because only the dormant ones are in the
  // list.
  const auto has_id = [&](const Colony& c) { return c.colony_id == id; };
  if (world.colony_id == id || std::any_of(dormant.begin(), dormant.end(), has_id)) {
    return "colony id " + std::to_string(id) + " already exists";
  }
  const uint16_t w = world.map_width, h = world.map_height;
  if (x >= w || y >= h) return site_text(x, y) + " is outside the live map";
  // y + 1 in a wider type: at y = 65,535 it must not wrap to 0.
  if (!is_supported_nest_site(x, y, w) || y == 0 || uint32_t{y} + 1 >= h) {
    return site_text(x, y) + " cannot fit a complete starter nest";
  }
  // A nest moved off the nest row blocks every founding: the spacing rule only holds along it.
  const auto too_close = [&](TilePos nest) {
    // Widened to int so that the difference can be negative. The two comparisons together ask
    // whether the distance is below MIN_NEST_SPACING on either side; exactly that distance is
    // allowed.
    const int dx = int{nest.x} - int{x};
    return nest.y != NEST_DEPTH || (dx < MIN_NEST_SPACING && -dx < MIN_NEST_SPACING);
  };
  bool blocked = too_close(world.nest_entrance);
  for (const Colony& c : dormant) blocked = blocked || too_close(c.nest_entrance);
  if (blocked) {
    return site_text(x, y) + " is closer than " + std::to_string(MIN_NEST_SPACING) +
           " tiles to an existing nest";
  }
  return std::nullopt;
}

}  // namespace

// Checks the request before touching anything, so a refusal hands the world back whole and leaves
// the dormant list as it was. Otherwise the shared site is taken from the active colony, lent to a
// new world in which the colony is founded, then split off again and rejoined with the active
// colony.
Result<World, AddColonyRefusal> Ecosystem::add_colony(std::vector<Colony>& dormant, World world,
                                                      uint32_t id, uint64_t seed, uint16_t x,
                                                      uint16_t y, bool established,
                                                      std::optional<Foundress> foundress) {
  if (std::optional<std::string> why = refusal(dormant, world, id, x, y)) {
    return Fail{AddColonyRefusal{std::move(world), std::move(*why)}};
  }
  // These values are copied now because the split below moves the world away.
  const uint32_t traits = world.colony_traits;
  const uint8_t brood_pacing = world.brood_pacing;
  const uint16_t w = world.map_width, h = world.map_height;
  auto [site, active] = World::split(std::move(world));

  // The carving needs the shared tiles, so it comes before the site is moved into the founded
  // world.
  carve_starter_nest(site.tiles, x, NEST_DEPTH, seed);
  World founded = found_colony_world(std::move(site), x, y, seed, traits, id, w, h);
  if (foundress) {
    // A lineage of 0 is stored as 1; other values pass unchanged.
    const int32_t lineage = foundress->lineage == 0 ? 1 : foundress->lineage;
    const float boldness = fclamp(foundress->boldness, 0.0f, 1.0f);
    founded.queen_laying.queen_boldness = boldness;
    founded.queen_laying.lineage = static_cast<uint32_t>(lineage);
    // The queen's row indexes the ant columns, so it is used only while her handle is live. The
    // laying record above takes the values either way.
    if (founded.ants.is_live(founded.queen)) {
      founded.ants.boldness[founded.queen.row] = boldness;
      founded.ants.lineage[founded.queen.row] = lineage;
    }
  }
  founded.brood_pacing = brood_pacing;
  if (established) {
    add_starter_brood(founded);
    add_starter_workers(founded);
    founded.grow_scratch();
  }

  // The site that comes back carries the new nest, so this one, not an earlier copy, must go to
  // the active colony.
  auto [shared, colony] = World::split(std::move(founded));
  push_colony(dormant, std::move(colony));
  // push_colony is followed by a sort so that the dormant list ends up in id order; the new colony
  // joins it and the active colony stays active.
  sort_by_colony_id(dormant);
  return World::assemble(std::move(shared), std::move(active));
}

Result<World, AddColonyRefusal> Ecosystem::add_colony(EcosystemSession& session, World world,
                                                      uint32_t id, uint64_t seed, uint16_t x,
                                                      uint16_t y, bool established,
                                                      std::optional<Foundress> foundress) {
  return add_colony(session.dormant_colonies, std::move(world), id, seed, x, y, established,
                    foundress);
}

}  // namespace velmora::sim
