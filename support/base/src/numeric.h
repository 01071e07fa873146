#pragma once
// The numeric rules every subsystem shares: 128-bit integers, saturating counters, the one
// float-to-integer conversion, floor division for signed 64-bit values and NaN-aware comparisons.

#include <concepts>
#include <cstdint>
#include <limits>

namespace velmora {

// Unsigned 128-bit integers, for the colony generator's state and products that pass 64 bits.
__extension__ using u128 = unsigned __int128;

// 2^-23, the gap between 1.0f and the next float: the size below which the simulation's 32-bit
// quantities count as nothing (failed health, a paused laying rate, no rain in view).
inline constexpr float FLOAT_EPSILON = std::numeric_limits<float>::epsilon();
static_assert(FLOAT_EPSILON == 1.1920929e-7f);

// Saturating arithmetic for counters: add and multiply stop at the type's maximum, subtract at
// zero.
template <std::unsigned_integral T>
constexpr T sat_add(T a, T b) {
  const T s = static_cast<T>(a + b);
  return s < a ? std::numeric_limits<T>::max() : s;
}
template <std::unsigned_integral T>
constexpr T sat_sub(T a, T b) {
  return a > b ? static_cast<T>(a - b) : T{0};
}
template <std::unsigned_integral T>
constexpr T sat_mul(T a, T b) {
  T r = 0;
  return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<T>::max() : r;
}
template <std::unsigned_integral T>
constexpr T sat_inc(T a) {
  return sat_add(a, T{1});
}

// A 64-bit count in a 32-bit field: a count past the field's range stops at its maximum.
constexpr uint32_t sat_u32(uint64_t v) {
  return v > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                  : static_cast<uint32_t>(v);
}

// Float to integer: NaN gives 0, values at or beyond the range give its bound, everything else
// truncates toward zero. A plain cast of an out-of-range float is undefined behaviour.
template <std::integral To, std::floating_point From>
constexpr To sat_cast(From v) {
  if (v != v) return 0;
  if (v <= static_cast<From>(std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
  if (v >= static_cast<From>(std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
  return static_cast<To>(v);
}

// Floor division and the matching non-negative modulo (for d > 0). The quotient of
// INT64_MIN / -1 does not fit; it saturates to INT64_MAX.
constexpr int64_t floor_div(int64_t a, int64_t d) {
  if (d == -1)
    return a == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -a;
  int64_t q = a / d;
  if ((a % d != 0) && ((a < 0) != (d < 0))) --q;
  return q;
}
constexpr int64_t floor_mod(int64_t a, int64_t d) {
  if (d == -1) return 0;
  int64_t r = a % d;
  if (r != 0 && ((r < 0) != (d < 0))) r += d;
  return r;
}

// Wrapping signed 64-bit arithmetic, done in unsigned and converted back (well defined).
constexpr int64_t wrap_sub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
constexpr int64_t wrap_mul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// Comparisons that ignore a NaN operand: the other operand wins (both NaN gives NaN).
template <std::floating_point F>
constexpr F nan_min(F a, F b) {
  if (a != a) return b;
  if (b != b) return a;
  return b < a ? b : a;
}
template <std::floating_point F>
constexpr F nan_max(F a, F b) {
  if (a != a) return b;
  if (b != b) return a;
  return b > a ? b : a;
}
// Clamp into [lo, hi]. A NaN value stays NaN, so a later sat_cast turns it into 0 and a later
// comparison fails, rather than it posing as one of the bounds.
template <std::floating_point F>
constexpr F fclamp(F v, F lo, F hi) {
  if (v != v) return v;
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace velmora
