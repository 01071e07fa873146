#include "fnv1a.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace velmora {
namespace {

uint64_t fed_byte_by_byte(const std::vector<uint64_t>& words) {
  Fnv1a h;
  for (uint64_t w : words) {
    for (int i = 0; i < 8; ++i) h.byte(static_cast<uint8_t>(w >> (8 * i)));
  }
  return h.value();
}

TEST(Fnv1a, AWordFoldsItsZeroHighBytesToTheSameValue) {
  const std::vector<uint64_t> words = {0,
                                       1,
                                       0xFF,
                                       0x100,
                                       0x8000'0000,
                                       0x3F80'0000,
                                       0x0001'0000'0000'0000,
                                       0x0100'0000'0000'0000,
                                       0x8000'0000'0000'0000,
                                       ~uint64_t{0},
                                       0x0123'4567'89AB'CDEF};
  for (uint64_t w : words) {
    SCOPED_TRACE(w);
    Fnv1a h;
    h.word(w);
    EXPECT_EQ(h.value(), fed_byte_by_byte({w}));
  }
}

TEST(Fnv1a, ARunOfZeroWordsIsThatManyZeroWords) {
  for (uint64_t run : {uint64_t{0}, uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{7},
                       uint64_t{64}, uint64_t{1000}, uint64_t{172'849}}) {
    SCOPED_TRACE(run);
    Fnv1a h;
    h.word(5);
    h.zero_words(run);
    h.word(0x4000'0000);
    std::vector<uint64_t> words(run + 2, 0);
    words.front() = 5;
    words.back() = 0x4000'0000;
    EXPECT_EQ(h.value(), fed_byte_by_byte(words));
  }
}

}  // namespace
}  // namespace velmora
