#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::text {
namespace {

// Each reader must give the same verdict on the same bytes: the whole-text check, the decoder,
// the streaming validator fed one byte at a time and the lossy conversion.
TEST(Utf8, ReadersAgreeAtEveryBoundary) {
  constexpr char32_t INVALID = 0xFFFFFFFF;
  const struct {
    std::string in;
    char32_t scalar;  // INVALID when the bytes are not one whole scalar value
  } cases[] = {
      {std::string(1, '\0'), 0x0},
      {"\x7F", 0x7F},
      {"\xC2\x80", 0x80},
      {"\xDF\xBF", 0x7FF},
      {"\xE0\xA0\x80", 0x800},
      {"\xED\x9F\xBF", 0xD7FF},
      {"\xEE\x80\x80", 0xE000},
      {"\xEF\xBF\xBF", 0xFFFF},
      {"\xF0\x90\x80\x80", 0x10000},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF},
      {"\xC0\x80", INVALID},          // overlong U+0000
      {"\xC1\xBF", INVALID},          // overlong U+007F
      {"\xE0\x9F\xBF", INVALID},      // overlong U+07FF
      {"\xF0\x8F\xBF\xBF", INVALID},  // overlong U+FFFF
      {"\xED\xA0\x80", INVALID},      // U+D800
      {"\xED\xBF\xBF", INVALID},      // U+DFFF
      {"\xF4\x90\x80\x80", INVALID},  // U+110000
      {"\xF5\x80\x80\x80", INVALID},
      {"\xFF", INVALID},
      {"\x80", INVALID},              // a continuation byte with no lead
      {"\xC2", INVALID},              // truncated
      {"\xE2\x82", INVALID},          // truncated
      {"\xF0\x9F\x98", INVALID},      // truncated
      {"\xC2\x41", INVALID},          // the sequence is cut by an ASCII byte
      {"\xE2\x82\xAC\x80", INVALID},  // U+20AC, then a stray continuation
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    const bool valid = c.scalar != INVALID;
    EXPECT_EQ(is_valid_utf8(c.in), valid);
    Utf8Validator byte_by_byte;
    for (char b : c.in) byte_by_byte.feed(std::string_view(&b, 1));
    EXPECT_EQ(byte_by_byte.complete(), valid);
    EXPECT_EQ(lossy_utf8(c.in) == c.in, valid);

    size_t pos = 0;
    char32_t scalar = 0;
    const bool decoded = next_scalar(c.in, pos, scalar) && pos == c.in.size();
    EXPECT_EQ(decoded, valid);
    if (valid) {
      EXPECT_EQ(scalar, c.scalar);
      std::string encoded;
      append_utf8(encoded, c.scalar);
      EXPECT_EQ(encoded, c.in);
    }
  }
}

// Long runs of ASCII are checked a word at a time: a sequence in any position against those
// words, and at the very end of the text, gets the verdict it gets on its own.
TEST(Utf8, VerdictHoldsAtEveryPlaceInALongText) {
  const struct {
    std::string seq;
    bool valid;
  } cases[] = {
      {"\xC3\xA9", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x90\x9C", true},
      {"\x80", false},
      {"\xC3", false},
      {"\xE2\x82", false},
      {"\xED\xA0\x80", false},
      {"\xC0\x80", false},
      {"\xFF", false},
      {"\xE2\x82\xAC\x80", false},
  };
  for (const auto& c : cases) {
    for (size_t before = 0; before <= 17; ++before) {
      for (size_t after : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{20}}) {
        const std::string text = std::string(before, 'a') + c.seq + std::string(after, 'b');
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.seq) << " before=" << before
                                        << " after=" << after);
        EXPECT_EQ(is_valid_utf8(text), c.valid);
      }
    }
  }
}

TEST(Utf8, EveryScalarValueRoundTrips) {
  std::string encoded;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c == 0xD800) c = 0xE000;
    encoded.clear();
    append_utf8(encoded, c);
    const size_t expected_length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    size_t pos = 0;
    char32_t back = 0;
    ASSERT_TRUE(next_scalar(encoded, pos, back)) << "U+" << std::hex << static_cast<uint32_t>(c);
    ASSERT_EQ(pos, expected_length) << "U+" << std::hex << static_cast<uint32_t>(c);
    ASSERT_EQ(back, c);
  }
}

TEST(Utf8, ReplacementSkipsTheMaximalWellFormedPrefix) {
  const struct {
    std::string in;
    size_t next;  // where decoding resumes after the first character
    char32_t first;
  } cases[] = {
      {"\xC3\xA9z", 2, 0xE9},
      {"\xFFz", 1, REPLACEMENT_CHARACTER},
      {"\x80\x80", 1, REPLACEMENT_CHARACTER},
      {"\xF0\x9F\x98z", 3, REPLACEMENT_CHARACTER},  // the prefix is one unit
      {"\xE0\x80\x80", 1, REPLACEMENT_CHARACTER},   // 80 cannot follow E0: no prefix
      {"\xED\xA0\x80", 1, REPLACEMENT_CHARACTER},   // nor A0 after ED
      {"\xF4\x90", 1, REPLACEMENT_CHARACTER},       // nor 90 after F4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    size_t pos = 0;
    EXPECT_EQ(next_scalar_or_replacement(c.in, pos), c.first);
    EXPECT_EQ(pos, c.next);
  }
}

TEST(Utf8, NextScalarStopsWithoutMovingOnInvalidBytes) {
  const std::string text = "a\xE2\x82";
  size_t pos = 1;
  char32_t c = 0;
  EXPECT_FALSE(next_scalar(text, pos, c));
  EXPECT_EQ(pos, 1u);
  pos = text.size();
  EXPECT_FALSE(next_scalar(text, pos, c));
}

}  // namespace
}  // namespace velmora::text
