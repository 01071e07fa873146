#include "ecosystem/lending.h"

#include <algorithm>
#include <cassert>

namespace velmora::sim {

// A colony record is some 11 KB in place, so a lend moves the site and the record straight into
// the World and a take-back straight out of it, with no copy passed by value between.
World lend(EcosystemScratch& scratch, SharedSite&& site, Colony&& colony) {
  World w;
  static_cast<Colony&>(w) = std::move(colony);
  w.site = std::move(site);
  std::swap(w.tick_scratch, scratch.tick);
  std::swap(w.nav_queue, scratch.nav_queue);
  return w;
}

void take_back(EcosystemScratch& scratch, World&& world, SharedSite& site, Colony& colony) {
  std::swap(world.tick_scratch, scratch.tick);
  std::swap(world.nav_queue, scratch.nav_queue);
  site = std::move(world.site);
  colony = std::move(static_cast<Colony&>(world));
}

void note_starts(EcosystemScratch& scratch, const std::vector<Colony>& list) {
  scratch.starts.clear();
  for (const Colony& c : list) {
    scratch.starts.push_back({c.colony_id, uint8_t{!c.ants.empty()}, c.granary});
  }
  // Callers sort a list of two colonies or more by id first; finish_colonies looks marks up by id.
  assert(std::is_sorted(scratch.starts.begin(), scratch.starts.end(),
                        [](const ColonyStart& a, const ColonyStart& b) { return a.id < b.id; }));
}

void gather_ants(EcosystemScratch& scratch, const std::vector<Colony>& list) {
  scratch.positions.clear();
  scratch.states.clear();
  for (const Colony& c : list) {
    scratch.positions.insert(scratch.positions.end(), c.ants.position.begin(),
                             c.ants.position.end());
    scratch.states.insert(scratch.states.end(), c.ants.behaviour_state.begin(),
                          c.ants.behaviour_state.end());
  }
}

}  // namespace velmora::sim
