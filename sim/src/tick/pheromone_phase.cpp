// The pheromone phase: the colony's three layers decay every tick and diffuse on their cadence,
// and the nest scent is renewed at the entrance.

#include "core/tiles.h"
#include "tick/tick_phases.h"
#include "world/pheromone.h"

namespace velmora::sim {

void run_pheromone_phase(World& w) {
  const float k = surface_trail_factor(w.site.current_weather(), w.site.wind);
  // The trail's surface factor is formed first and each cell multiplied once: multiplying by
  // the two factors in turn rounds differently.
  const bool diffuse = w.site.tick % DIFFUSION_EVERY == 0;
  advance_pheromone(w.trail, k * w.trail.decay, diffuse);
  advance_pheromone(w.alarm, w.alarm.decay, diffuse);
  advance_pheromone(w.nest, w.nest.decay, diffuse);
  const size_t entrance = tile_index(w.nest_entrance.x, w.nest_entrance.y);
  if (in_grid(w.nest_entrance.x, w.nest_entrance.y) && entrance < w.nest.values.size()) {
    w.nest.values.deposit_capped(entrance, NEST_DEPOSIT);
  }
}

}  // namespace velmora::sim
