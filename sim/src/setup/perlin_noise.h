#pragma once
// The seeded two-dimensional gradient noise behind the soil layers. Saved terrain is regenerated
// from its seed, so once worlds have been saved with it this function must never change.

#include <array>
#include <cstdint>

namespace velmora::sim {

// The permutation table of a terrain seed: the identity 0..255, shuffled by a XorShift128
// generator started at (1, k, k, k) with Fisher-Yates from the top and rejection of the biased
// zone of each draw.
std::array<uint8_t, 256> shuffled_permutation(uint32_t k);

// Classic Perlin noise over a lattice hashed through the permutation table (doubled so the
// second lookup never wraps), with the quintic fade 6t^5 - 15t^4 + 10t^3 and the eight
// gradients (+-1, +-1), (+-1, 0), (0, +-1). The seed k shifts the lattice within the table,
// so two seeds with the same table still give different fields.
class PerlinNoise {
 public:
  PerlinNoise(uint32_t k, const std::array<uint8_t, 256>& permutation);
  // A value in [-1, 1]; non-finite coordinates give 0.
  double get(double x, double y) const;

 private:
  std::array<uint8_t, 512> p_{};
  uint32_t k_;
};

}  // namespace velmora::sim
