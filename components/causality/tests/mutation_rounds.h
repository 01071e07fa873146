#pragma once
// The size of the seeded mutation loops over saved-byte decoders, in one place. The sanitizer
// build slows every decode many times over and runs a tenth of the rounds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "long_tests.h"

namespace velmora::causality::test {

inline constexpr int MUTATION_ROUNDS = velmora::test::long_test_size(20000, 2000);

// xorshift64: a fixed sequence from a fixed seed, so a failing round can be replayed.
class MutationRng {
 public:
  explicit MutationRng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }

 private:
  uint64_t state_;
};

// One to four random edits of a valid encoding: a byte overwritten, inserted or removed, or the
// tail cut off.
inline void mutate(std::vector<uint8_t>& bytes, MutationRng& rng) {
  const size_t edits = 1 + rng.below(4);
  for (size_t e = 0; e < edits && !bytes.empty(); ++e) {
    const size_t at = rng.below(bytes.size());
    const auto value = static_cast<uint8_t>(rng.next());
    switch (rng.below(4)) {
      case 0:
        bytes[at] = value;
        break;
      case 1:
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), value);
        break;
      case 2:
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      default:
        bytes.resize(at);
    }
  }
}

}  // namespace velmora::causality::test
