// The workers an established colony starts with.

#include "ecosystem/founding.h"
#include "tick/brood_development.h"
#include "tick/labour.h"

namespace velmora::sim {
namespace {

constexpr uint8_t WORKER_CROP = 128;

}  // namespace

void add_starter_workers(World& w) {
  // Entrance first, then left, right, above and below it.
  constexpr int OFFSETS[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  const TilePos at = w.nest_entrance;
  for (const auto& d : OFFSETS) {
    const uint32_t lifespan = worker_lifespan(w);
    const float boldness = unit_f32(w.rng.next_u64());
    const float cx = (static_cast<float>(int{at.x} + d[0]) + 0.5f) * 8.0f;
    const float cy = (static_cast<float>(int{at.y} + d[1]) + 0.5f) * 8.0f;
    w.ants.spawn(cx, cy, AntRole::Nurse, BehaviourState::Wander, WORKER_CROP, lifespan,
                 {boldness, static_cast<int32_t>(FOUNDING_LINEAGE), w.colony_id});
  }
  allocate_labour(w);
}

}  // namespace velmora::sim
