#pragma once
// 64-bit FNV-1a, fed byte by byte; the state digest and the session digest both use it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora {

inline constexpr uint64_t FNV1A_OFFSET = 0xCBF29CE484222325ull;
inline constexpr uint64_t FNV1A_PRIME = 0x100000001B3ull;

class Fnv1a {
 public:
  constexpr void byte(uint8_t b) {
    h_ ^= b;
    h_ *= FNV1A_PRIME;
  }
  constexpr void bytes(std::span<const uint8_t> data) {
    for (uint8_t b : data) byte(b);
  }
  // A 64-bit word as eight little-endian bytes.
  constexpr void word(uint64_t w) {
    for (int i = 0; i < 8; ++i) byte(static_cast<uint8_t>(w >> (8 * i)));
  }
  constexpr uint64_t value() const { return h_; }

 private:
  uint64_t h_ = FNV1A_OFFSET;
};

}  // namespace velmora
