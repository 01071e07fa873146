#pragma once
// Comparing float lists bit for bit, so that a NaN matches itself and 0.0 does not match -0.0.

#include <cstring>
#include <vector>

namespace velmora::sim::test {

inline bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace velmora::sim::test
