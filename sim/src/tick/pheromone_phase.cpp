// The pheromone phase: the colony's three layers decay every tick and diffuse on their cadence,
// and the nest scent is renewed at the entrance.

#include "core/tiles.h"
#include "tick/tick_phases.h"
#include "world/pheromone.h"

namespace velmora::sim {

void run_pheromone_phase(World& w) {
  const float k = surface_trail_factor(w.site.current_weather(), w.site.wind);
  decay_trail_grid(w.trail.values, w.trail.decay, k);
  decay_grid(w.alarm.values, w.alarm.decay);
  decay_grid(w.nest.values, w.nest.decay);
  if (w.site.tick % DIFFUSION_EVERY == 0) {
    diffuse_pheromone(w.trail);
    diffuse_pheromone(w.alarm);
    diffuse_pheromone(w.nest);
  }
  const size_t entrance = tile_index(w.nest_entrance.x, w.nest_entrance.y);
  if (in_grid(w.nest_entrance.x, w.nest_entrance.y) && entrance < w.nest.values.size()) {
    deposit_capped(w.nest.values[entrance], NEST_DEPOSIT);
  }
}

}  // namespace velmora::sim
