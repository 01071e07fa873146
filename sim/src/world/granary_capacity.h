#pragma once
// How much food the colony's granary holds: it grows with the queen's age, so an older colony
// can lay in more. Read by the unloading foragers and by the end-of-tick granary events.

#include <cstdint>
#include <optional>

namespace velmora::sim {

// What the granary holds without a living queen, and in her first year.
inline constexpr uint32_t BASE_GRANARY_CAPACITY = 9'999;

// The granary's capacity for a living queen of the given age in ticks, or without one (none). It
// climbs along a smooth step from BASE_GRANARY_CAPACITY after the queen's first year to ten
// times that four years later, in exact integer arithmetic.
uint32_t granary_capacity_for(std::optional<uint32_t> queen_age);

// The step both capacities climb with the queen's age: 0 until the end of her first year, then
// a smooth cubic to 1,800 four years later, exact in 128-bit integers.
uint32_t queen_maturity(std::optional<uint32_t> queen_age);

struct World;
// The capacity for the colony's queen, while she lives.
uint32_t granary_capacity(const World& world);

}  // namespace velmora::sim
