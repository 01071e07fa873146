#pragma once
// The size of the seeded mutation loops over saved-byte decoders, in one place. The sanitizer
// build slows every decode many times over and runs a tenth of the rounds.

#include <cstdint>

namespace velmora::causality::test {

#ifdef VELMORA_SANITIZED_BUILD
inline constexpr int MUTATION_ROUNDS = 2000;
#else
inline constexpr int MUTATION_ROUNDS = 20000;
#endif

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

}  // namespace velmora::causality::test
