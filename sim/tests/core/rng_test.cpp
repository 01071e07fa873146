/*
 * Holds the random generators to fixed outputs, so that a seed keeps giving the same numbers. The
 * expected words are literals; a changed constant or step order in a generator shows up as a
 * different value.
 */
#include "core/rng.h"

#include <gtest/gtest.h>

namespace velmora::sim {
namespace {

TEST(ColonyRng, KnownSequences) {
  ColonyRng r0 = ColonyRng::from_seed(0);
  EXPECT_EQ(r0.next_u64(), 0x20AE25DAD4E2BC53ull);
  EXPECT_EQ(r0.next_u64(), 0x58F938E12BBF69FBull);
  EXPECT_EQ(r0.next_u64(), 0xB5B235D60CF8E231ull);
  EXPECT_EQ(ColonyRng::from_seed(1).next_u64(), 0xD701F5C824062D47ull);
}

TEST(ColonyRng, IncrementIsAlwaysOdd) {
  for (uint64_t seed = 0; seed < 256; ++seed) {
    EXPECT_EQ(static_cast<uint64_t>(ColonyRng::from_seed(seed).increment) & 1u, 1u) << seed;
  }
}

TEST(ColonyRng, CopyRunsIndependently) {
  ColonyRng live = ColonyRng::from_seed(42);
  live.next_u64();
  ColonyRng copy = live;
  const uint64_t a = copy.next_u64();
  copy.next_u64();
  EXPECT_EQ(live.next_u64(), a);
}

TEST(ColonyRng, DerivedDraws) {
  EXPECT_EQ(unit_f32(0xFFFFFFFFull), 1.0f);  // rounds up: never an index
  // The low 32 bits decide the result: they are zero here, so the bits set above them leave it at
  // 0.
  EXPECT_EQ(unit_f32(0x1234567800000000ull), 0.0f);
  EXPECT_EQ(unit_f64(0), 0.0);
  ColonyRng r = ColonyRng::from_seed(0);
  EXPECT_EQ(r.next_index_u64(0), 0u);  // refused, but still one draw
  // This is the second word of seed 0, as in KnownSequences, which shows that the call with 0 used
  // up the first.
  EXPECT_EQ(r.next_index_u64(10), 0x58F938E12BBF69FBull % 10);
}

TEST(KeyedRandom, KnownDraws) {
  EXPECT_EQ(keyed_random(12345, 600, 7, 3), 0x5EC14CB562273DFAull);
  EXPECT_EQ(keyed_random(0, 0, 0, 0), 0x20AE25DAD4E2BC53ull);
}

TEST(SplitMix, KnownSequence) {
  uint64_t s = 0;
  EXPECT_EQ(splitmix_next(s), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(splitmix_next(s), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(splitmix_next(s), 0x06C45D188009454Full);
}

}  // namespace
}  // namespace velmora::sim
