/*
 * Turns a 32-bit number into a shuffled byte table and evaluates two-dimensional gradient noise
 * through it. The shuffle takes its indexes from a generator whose redraws also consume values, so
 * the table depends on the exact sequence of draws. The constructor doubles the table; get then
 * hashes a cell's four corners, takes a gradient at each and blends them by the faded offsets.
 */
#include "setup/perlin_noise.h"

#include <bit>
#include <cmath>
#include <numeric>
#include <utility>

#include "numeric.h"

namespace velmora::sim {
namespace {

class XorShift128 {
 public:
  explicit XorShift128(uint32_t k) : x_(1), y_(k), z_(k), w_(k) {}
  uint32_t next() {
    const uint32_t t = x_ ^ (x_ << 11);
    x_ = y_;
    y_ = z_;
    z_ = w_;
    w_ = w_ ^ (w_ >> 19) ^ t ^ (t >> 8);
    return w_;
  }

 private:
  uint32_t x_, y_, z_, w_;
};

// An index in [0, n) without modulo bias: the top half of v * n, redrawn while the low half
// falls above the zone.
uint32_t bounded(XorShift128& g, uint32_t n) {
  // For n = 3 the shift is 30 and the zone 0xBFFFFFFF. n must not be zero, which would shift by
  // 32.
  const uint32_t zone = (n << std::countl_zero(n)) - 1u;
  for (;;) {
    const uint64_t m = uint64_t{g.next()} * n;
    if (static_cast<uint32_t>(m) <= zone) return static_cast<uint32_t>(m >> 32);
  }
}

double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }
double lerp(double t, double a, double b) { return a + t * (b - a); }

double grad(uint8_t hash, double x, double y) {
  switch (hash & 7) {
    case 0:
      return x + y;
    case 1:
      return -x + y;
    case 2:
      return x - y;
    case 3:
      return -x - y;
    case 4:
      return x;
    case 5:
      return -x;
    case 6:
      return y;
    default:
      return -y;
  }
}

}  // namespace

std::array<uint8_t, 256> shuffled_permutation(uint32_t k) {
  std::array<uint8_t, 256> perm;
  std::iota(perm.begin(), perm.end(), uint8_t{0});
  XorShift128 g(k);
  for (uint32_t n = 256; n >= 2; --n) std::swap(perm[n - 1], perm[bounded(g, n)]);
  return perm;
}

PerlinNoise::PerlinNoise(uint32_t k, const std::array<uint8_t, 256>& permutation) : k_(k) {
  for (size_t i = 0; i < 512; ++i) p_[i] = permutation[i & 255];
}

double PerlinNoise::get(double x, double y) const {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.0;
  const double fx = std::floor(x), fy = std::floor(y);
  // Unsigned wrap-around and the mask fold negative cells into the table too: with k_ = 0, cell -1
  // becomes 255.
  const uint32_t xi = (static_cast<uint32_t>(sat_cast<int64_t>(fx)) + k_) & 255u;
  const uint32_t yi = (static_cast<uint32_t>(sat_cast<int64_t>(fy)) + (k_ >> 8)) & 255u;
  const double dx = x - fx, dy = y - fy;
  const double u = fade(dx), v = fade(dy);

  // xi + 1 reaches 256 and a + 1 reaches 255 + 255 + 1 = 511, the last entry of p_, so no index
  // needs masking.
  const uint32_t a = p_[xi] + yi, b = p_[xi + 1] + yi;
  const double n00 = grad(p_[a], dx, dy);
  const double n10 = grad(p_[b], dx - 1.0, dy);
  const double n01 = grad(p_[a + 1], dx, dy - 1.0);
  const double n11 = grad(p_[b + 1], dx - 1.0, dy - 1.0);
  const double n = lerp(v, lerp(u, n00, n10), lerp(u, n01, n11));
  return fclamp(n, -1.0, 1.0);
}

}  // namespace velmora::sim
