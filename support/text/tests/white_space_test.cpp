/*
 * Checks is_white_space against hand-picked code points, first ones it must accept and then ones
 * it must reject, many sitting right beside an accepted range.
 */
#include "white_space.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace velmora::text {
namespace {

TEST(WhiteSpace, IsTheWhiteSpaceProperty) {
  for (char32_t c : std::initializer_list<char32_t>{0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0,
                                                    0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029,
                                                    0x202F, 0x205F, 0x3000}) {
    // EXPECT_TRUE reports only the expression, so the trace names the failing code point; the cast
    // makes it stream as a hex number.
    SCOPED_TRACE(testing::Message() << std::hex << "U+" << static_cast<unsigned>(c));
    EXPECT_TRUE(is_white_space(c));
  }
  // Information separators, zero-width and format characters look blank but are not White_Space.
  for (char32_t c :
       std::initializer_list<char32_t>{0x00, 0x08, 0x0E, 0x1C, 0x1F, 0x21, 0x84, 0x86, 0xAD, 0x180E,
                                       0x200B, 0x200C, 0x2060, 0xFEFF, 0x1FFF, 0x3001, 0x10FFFF}) {
    // Edge pairs catch off-by-one ranges: 0x1FFF and 0x200B flank 0x2000 to 0x200A.
    SCOPED_TRACE(testing::Message() << std::hex << "U+" << static_cast<unsigned>(c));
    EXPECT_FALSE(is_white_space(c));
  }
}

}  // namespace
}  // namespace velmora::text
