#pragma once
// 64-bit FNV-1a, fed byte by byte; the state digest and the session digest both use it.
//
// Feeding a zero byte only multiplies the state by the prime, so the zero high bytes of a word,
// and a run of zero words, fold into one multiplication by a power of the prime: the same value
// as feeding every byte, in far fewer dependent multiplications (most cells of a grid are small
// or zero).

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora {

inline constexpr uint64_t FNV1A_OFFSET = 0xCBF29CE484222325ull;
inline constexpr uint64_t FNV1A_PRIME = 0x100000001B3ull;

namespace fnv1a_detail {

// PRIME_POWERS[k] = prime^k, for feeding k zero bytes.
inline constexpr std::array<uint64_t, 9> PRIME_POWERS = [] {
  std::array<uint64_t, 9> p{};
  p[0] = 1;
  for (size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * FNV1A_PRIME;
  return p;
}();

// ZERO_WORD_POWERS[j] = prime^(8 * 2^j), for feeding 2^j zero words.
inline constexpr std::array<uint64_t, 64> ZERO_WORD_POWERS = [] {
  std::array<uint64_t, 64> p{};
  p[0] = PRIME_POWERS[8];
  for (size_t j = 1; j < p.size(); ++j) p[j] = p[j - 1] * p[j - 1];
  return p;
}();

}  // namespace fnv1a_detail

class Fnv1a {
 public:
  constexpr Fnv1a() = default;
  // Goes on from a digest already taken, as if its bytes had been fed to this one.
  explicit constexpr Fnv1a(uint64_t state) : h_(state) {}

  // The multiplication by the prime that follows a byte's xor is held back in `pending_` and
  // done just before the next xor, so that the zero bytes and words fed in between multiply
  // only `pending_`: off the chain of dependent multiplications through the state.
  constexpr void byte(uint8_t b) {
    h_ *= pending_;
    h_ ^= b;
    pending_ = FNV1A_PRIME;
  }
  // Fed eight at a time as little-endian words, so that their zero bytes fold as a word's do
  // and a run of zero words as one run.
  constexpr void bytes(std::span<const uint8_t> data) {
    size_t i = 0;
    uint64_t zeros = 0;
    for (; i + 8 <= data.size(); i += 8) {
      uint64_t w = 0;
      for (size_t k = 0; k < 8; ++k) w |= uint64_t{data[i + k]} << (8 * k);
      if (w == 0) {
        ++zeros;
        continue;
      }
      zero_words(zeros);
      zeros = 0;
      word(w);
    }
    zero_words(zeros);
    for (; i < data.size(); ++i) byte(data[i]);
  }
  // A 64-bit word as eight little-endian bytes.
  constexpr void word(uint64_t w) {
    if (w == 0) {
      pending_ *= fnv1a_detail::PRIME_POWERS[8];
      return;
    }
    const int significant = (64 - std::countl_zero(w) + 7) / 8;
    h_ *= pending_;
    for (int i = 0; i + 1 < significant; ++i) {
      h_ ^= static_cast<uint8_t>(w >> (8 * i));
      h_ *= FNV1A_PRIME;
    }
    h_ ^= static_cast<uint8_t>(w >> (8 * (significant - 1)));
    // The last significant byte's own multiplication and one for each zero byte above it.
    pending_ = fnv1a_detail::PRIME_POWERS[static_cast<size_t>(9 - significant)];
  }
  // `count` words of zero.
  constexpr void zero_words(uint64_t count) {
    for (size_t j = 0; count != 0; ++j, count >>= 1) {
      if ((count & 1) != 0) pending_ *= fnv1a_detail::ZERO_WORD_POWERS[j];
    }
  }
  constexpr uint64_t value() const { return h_ * pending_; }

 private:
  uint64_t h_ = FNV1A_OFFSET;
  uint64_t pending_ = 1;
};

}  // namespace velmora
