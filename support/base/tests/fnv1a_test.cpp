/*
 * Checks the folding digest against a plain one that does an xor and a multiplication per byte.
 * Each test feeds the same data both ways, as words, zero runs, byte strings or a mixture, and
 * compares the values. The inputs are rich in zeros, since that is where the folded version takes
 * its shortcuts.
 */
#include "fnv1a.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace velmora {
namespace {

// The digest written out: an xor and a multiplication per byte.
uint64_t reference_digest(const std::vector<uint8_t>& bytes) {
  uint64_t h = FNV1A_OFFSET;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= FNV1A_PRIME;
  }
  return h;
}

void append_word(std::vector<uint8_t>& bytes, uint64_t w) {
  // Low byte first and all eight bytes, zeros included, to match the order in which word() takes
  // them.
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

uint64_t fed_byte_by_byte(const std::vector<uint64_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint64_t w : words) append_word(bytes, w);
  return reference_digest(bytes);
}

// The values vary the number of significant bytes from none to eight, some with zero bytes below
// the top one. For 0x100 two bytes are significant, so word() leaves prime^7 pending: one
// multiplication for the second byte and six for the zeros above it.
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

// zero_words() goes through the bits of the count, so the runs include none, a single bit (64) and
// several bits: 7 combines the powers for 1, 2 and 4 words. The non-zero words on both sides show
// that the run joins what was pending and is applied before the next xor.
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

// The multiplication a word or byte leaves pending must be done before whatever comes next.
TEST(Fnv1a, BytesWordsAndRunsMixedAreTheBytesFedOneByOne) {
  Fnv1a mixed;
  std::vector<uint8_t> bytes;
  mixed.byte(0x7F);
  bytes.push_back(0x7F);
  mixed.word(0x3F80'0000);
  append_word(bytes, 0x3F80'0000);
  // Shorter than eight bytes, so this takes the byte-by-byte tail of bytes().
  mixed.bytes(std::vector<uint8_t>{0, 0xC3});
  bytes.insert(bytes.end(), {0, 0xC3});
  mixed.word(0);
  append_word(bytes, 0);
  mixed.zero_words(3);
  for (int i = 0; i < 3; ++i) append_word(bytes, 0);
  mixed.byte(0xA5);
  bytes.push_back(0xA5);
  EXPECT_EQ(mixed.value(), reference_digest(bytes));
  // Feeding goes on after value() was read, which must not have changed the state.
  mixed.word(~uint64_t{0});
  append_word(bytes, ~uint64_t{0});
  EXPECT_EQ(mixed.value(), reference_digest(bytes));
  EXPECT_EQ(Fnv1a().value(), FNV1A_OFFSET);
}

// Byte strings of every length around the eight-byte steps, with zero bytes inside, at either
// end and in runs of whole words, fed in one call and from a digest already taken.
TEST(Fnv1a, ByteStringsAreTheBytesFedOneByOne) {
  // Zeros fall on every third byte and throughout 16 to 39. From start 0 that gives three whole
  // zero words; from start 3 the words begin at 19, 27 and 35, so two are zero and the third is
  // mixed.
  std::vector<uint8_t> pool;
  for (int i = 0; i < 64; ++i)
    pool.push_back(static_cast<uint8_t>(i % 3 == 0 || (i >= 16 && i < 40) ? 0 : 0x90 + i));
  for (size_t start : {size_t{0}, size_t{3}}) {
    for (size_t length = 0; length + start <= pool.size(); ++length) {
      SCOPED_TRACE(testing::Message() << start << "+" << length);
      const std::vector<uint8_t> bytes(pool.begin() + static_cast<ptrdiff_t>(start),
                                       pool.begin() + static_cast<ptrdiff_t>(start + length));
      Fnv1a h;
      h.bytes(bytes);
      EXPECT_EQ(h.value(), reference_digest(bytes));

      std::vector<uint8_t> with_head = {0x11, 0};
      Fnv1a head;
      head.bytes(with_head);
      // value() includes the pending multiplication, so a digest started from it with nothing
      // pending continues as if the head had been fed to it.
      Fnv1a after(head.value());
      after.bytes(bytes);
      with_head.insert(with_head.end(), bytes.begin(), bytes.end());
      EXPECT_EQ(after.value(), reference_digest(with_head));
    }
  }
}

}  // namespace
}  // namespace velmora
