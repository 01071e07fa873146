/*
 * Expands a 64-bit seed into a generator with 128-bit state and turns its outputs into integers,
 * unit floats and indices. from_seed fills both fields; next_u64 steps the state and folds it to
 * 64 bits, and the other member draws go through it, so each costs exactly one step. keyed_random
 * builds a throwaway generator per call and leaves no state behind.
 */
#include "core/rng.h"

#include <bit>

namespace velmora::sim {
namespace {

constexpr u128 PCG_MULT_128 =
    (static_cast<u128>(0x2360ED051FC65DA4ull) << 64) | static_cast<u128>(0x4385DF649FCCF645ull);
constexpr uint64_t PCG32_MULT = 6364136223846793005ull;
constexpr uint64_t PCG32_INC = 11634580027462260723ull;

}  // namespace

ColonyRng ColonyRng::from_seed(uint64_t seed) {
  // Eight PCG32 outputs, each taken from the state after its own step, fill 32 bytes.
  uint64_t k = seed;
  uint32_t x[8];
  for (uint32_t& xi : x) {
    k = k * PCG32_MULT + PCG32_INC;
    const uint32_t xorshifted = static_cast<uint32_t>(((k >> 18) ^ k) >> 27);
    xi = std::rotr(xorshifted, static_cast<int>(k >> 59));
  }
  auto pack = [](const uint32_t* v) {
    return static_cast<u128>(v[0]) | (static_cast<u128>(v[1]) << 32) |
           (static_cast<u128>(v[2]) << 64) | (static_cast<u128>(v[3]) << 96);
  };
  ColonyRng r;
  // The forced low bit keeps the increment odd, which the generator needs to reach its full period
  // of 2^128.
  r.increment = pack(x + 4) | 1;
  r.state = pack(x) + r.increment;
  r.state = r.state * PCG_MULT_128 + r.increment;
  return r;
}

uint64_t ColonyRng::next_u64() {
  state = state * PCG_MULT_128 + increment;
  const uint64_t lo = static_cast<uint64_t>(state);
  const uint64_t hi = static_cast<uint64_t>(state >> 64);
  return std::rotr(lo ^ hi, static_cast<int>(hi >> 58));
}

float unit_f32(uint64_t output) {
  return static_cast<float>(static_cast<uint32_t>(output)) * 0x1p-32f;
}

// Outputs close to 2^64 round up in the conversion, so the result can be exactly 1.0.
double unit_f64(uint64_t output) { return static_cast<double>(output) * 0x1p-64; }

float ColonyRng::next_unit_f32() { return unit_f32(next_u64()); }
double ColonyRng::next_unit_f64() { return unit_f64(next_u64()); }

uint64_t ColonyRng::next_index_u64(uint64_t n) {
  // The draw comes before the test of n, so the state advances even when n is 0.
  const uint64_t out = next_u64();
  return n == 0 ? 0 : out % n;
}

uint64_t splitmix_next(uint64_t& state) {
  state += GOLDEN_GAMMA;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t keyed_random(uint64_t site_seed, uint64_t site_tick, uint64_t a, uint64_t b) {
  const uint64_t k = std::rotl(a, 11) ^ (b * GOLDEN_GAMMA) ^ site_seed ^ std::rotl(site_tick, 17);
  return ColonyRng::from_seed(k).next_u64();
}

}  // namespace velmora::sim
