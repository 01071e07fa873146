#include "world/granary_capacity.h"

#include <algorithm>

#include "numeric.h"
#include "world/world.h"

namespace velmora::sim {

namespace {

// The queen's first year, and the four years of the climb, in ticks.
constexpr uint64_t CAPACITY_GROWTH_START = 5'184'000;
constexpr uint64_t CAPACITY_GROWTH_SPAN = 20'736'000;
// The step's top: h runs from 0 to this.
constexpr uint64_t CAPACITY_STEPS = 1'800;

}  // namespace

uint32_t queen_maturity(std::optional<uint32_t> queen_age) {
  if (!queen_age) return 0;
  const uint64_t a = *queen_age;
  const uint64_t t =
      std::min(a > CAPACITY_GROWTH_START ? a - CAPACITY_GROWTH_START : 0, CAPACITY_GROWTH_SPAN);
  // h = CAPACITY_STEPS x t^2 x (3L - 2t) / L^3; both the numerator and L^3 pass 64 bits.
  const u128 span = CAPACITY_GROWTH_SPAN;
  const u128 numerator = u128{CAPACITY_STEPS} * t * t * (3 * span - 2 * u128{t});
  return static_cast<uint32_t>(numerator / (span * span * span));
}

uint32_t granary_capacity_for(std::optional<uint32_t> queen_age) {
  const uint64_t h = queen_maturity(queen_age);
  return static_cast<uint32_t>((h * BASE_GRANARY_CAPACITY + 200 * BASE_GRANARY_CAPACITY) / 200);
}

uint32_t granary_capacity(const World& w) {
  if (!w.ants.is_live(w.queen)) return granary_capacity_for(std::nullopt);
  return granary_capacity_for(w.ants.age[w.queen.row]);
}

}  // namespace velmora::sim
