/*
 * Moves colony records and work buffers from the session into an Ecosystem for a step and back
 * again afterwards. The active colony joins the list last, whatever its id, and sorting may then
 * shift it, so it is found again by id and not by position. The remaining functions work on the
 * gathered list in place.
 */
#include "ecosystem/ecosystem.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "fatal.h"
#include "world/colony_events.h"

namespace velmora::sim {

void Ecosystem::push_colony(std::vector<Colony>& colonies, Colony colony) {
  colonies.push_back(std::move(colony));
}

Ecosystem Ecosystem::take_session(EcosystemSession& session, World world) {
  auto [site, active] = World::split(std::move(world));
  Ecosystem eco;
  eco.site = std::move(site);
  eco.colonies = std::move(session.dormant_colonies);
  // A moved-from vector has no guaranteed content, so this makes it surely empty.
  session.dormant_colonies.clear();
  push_colony(eco.colonies, std::move(active));
  eco.rival_contacts = session.contact_count;
  eco.scratch = std::move(session.scratch);
  return eco;
}

World Ecosystem::restore_active(EcosystemSession& session, Ecosystem ecosystem,
                                uint32_t colony_id) {
  std::vector<Colony>& list = ecosystem.colonies;
  const auto it = std::find_if(list.begin(), list.end(),
                               [&](const Colony& c) { return c.colony_id == colony_id; });
  if (it == list.end()) fatal("active colony is retained by the ecosystem");
  Colony active = std::move(*it);
  // The move left a hollow record here; erasing it keeps the others in order.
  list.erase(it);
  session.dormant_colonies = std::move(list);
  session.contact_count = ecosystem.rival_contacts;
  session.scratch = std::move(ecosystem.scratch);
  return World::assemble(std::move(ecosystem.site), std::move(active));
}

void sort_by_colony_id(std::span<Colony> colonies) {
  for (auto it = colonies.begin(); it != colonies.end(); ++it) {
    // Everything before `it` is already sorted. Searching past equal ids keeps the sort stable:
    // with 2, 5, 3, the 3 lands before 5 and the rotation gives 2, 3, 5.
    const auto to = std::upper_bound(colonies.begin(), it, it->colony_id,
                                     [](uint32_t id, const Colony& c) { return id < c.colony_id; });
    std::rotate(to, it, std::next(it));
  }
}

void push_weather_season_events(std::span<Colony> colonies, uint64_t tick, Weather weather_before,
                                Weather weather_after, Season season_before, Season season_after) {
  for (Colony& c : colonies) {
    // Calls the overload for a single colony, not this function again.
    push_weather_season_events(c, tick, weather_before, weather_after, season_before, season_after);
  }
}

}  // namespace velmora::sim
