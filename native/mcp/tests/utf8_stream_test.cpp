#include "utf8_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::mcp {
namespace {

TEST(Utf8Validator, StrictVerdictWhateverTheSplit) {
  const struct {
    std::string in;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii\n", true},
      {"caf\xC3\xA9", true},
      {"\xE2\x82\xAC", true},       // U+20AC
      {"\xF0\x9F\x98\x80", true},   // U+1F600
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC3", false},              // cut short at the end
      {"\xC3\n", false},            // cut short by a line feed
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x9F\xBF", false},      // overlong three-byte form
      {"\xED\xA0\x80", false},      // surrogate U+D800
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false},  // lead byte never used
      {"\xFF", false},
      {"\x80", false},  // stray continuation
      {"ok\xE2\x82", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(is_valid_utf8(c.in), c.valid);
    Utf8Validator byte_by_byte;
    for (char b : c.in) byte_by_byte.feed(std::string_view(&b, 1));
    EXPECT_EQ(byte_by_byte.complete(), c.valid);
  }
}

TEST(LossyUtf8, ReplacesEachMaximalInvalidSubpart) {
  const std::string R = "\xEF\xBF\xBD";
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"abc", "abc"},
      {"a\xFF"
       "b",
       "a" + R + "b"},
      {"\xF0\x9F\x98"
       "x",
       R + "x"},                    // a truncated sequence is one unit
      {"\xE0\x80", R + R},          // the second byte cannot follow E0
      {"\xED\xA0\x80", R + R + R},  // surrogates are never a prefix
      {"\xC3\xA9\xC3", "\xC3\xA9" + R},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(lossy_utf8(c.in), c.out);
  }
}

}  // namespace
}  // namespace velmora::mcp
