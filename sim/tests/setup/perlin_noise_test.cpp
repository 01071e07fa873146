/*
 * Checks the seeded permutation table first, then the noise field built on it, sampling 200 by 200
 * points for range, smoothness and spread.
 */
#include "setup/perlin_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::sim {
namespace {

TEST(ShuffledPermutation, IsAPermutationThatDependsOnTheSeed) {
  for (uint32_t k : {0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(k);
    auto p = shuffled_permutation(k);
    EXPECT_EQ(p, shuffled_permutation(k));
    std::sort(p.begin(), p.end());
    // Sorted, a permutation of 256 values reads 0, 1, 2 up to 255, so a repeat or a gap shows at
    // its index.
    for (size_t i = 0; i < 256; ++i) ASSERT_EQ(p[i], i);
  }
  EXPECT_NE(shuffled_permutation(1), shuffled_permutation(2));
}

TEST(PerlinNoise, BoundedSmoothAndZeroOnTheLattice) {
  const PerlinNoise noise(7, shuffled_permutation(7));
  double lo = 1, hi = -1;
  for (int i = 0; i < 200; ++i) {
    for (int j = 0; j < 200; ++j) {
      const double x = 100.0 + i * 0.137, y = 300.0 + j * 0.071;
      const double v = noise.get(x, y);
      ASSERT_GE(v, -1.0);
      ASSERT_LE(v, 1.0);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      // Gradient noise changes little over a small step.
      ASSERT_LT(std::fabs(noise.get(x + 1e-4, y) - v), 1e-3);
    }
  }
  EXPECT_LT(lo, -0.3);  // a field that actually varies
  EXPECT_GT(hi, 0.3);
  EXPECT_EQ(noise.get(3.0, 5.0), 0.0);
  // A coordinate that is not finite gives 0 rather than NaN.
  EXPECT_EQ(noise.get(std::numeric_limits<double>::quiet_NaN(), 1.0), 0.0);
  EXPECT_EQ(noise.get(1.0, std::numeric_limits<double>::infinity()), 0.0);
  // Both fields share one table, so the difference must come from the seed given to the
  // constructor.
  EXPECT_NE(PerlinNoise(8, shuffled_permutation(7)).get(0.5, 0.5), noise.get(0.5, 0.5));
}

}  // namespace
}  // namespace velmora::sim
