/*
 * Checks the readers that turn text into numbers: unsigned integers of several widths, the same
 * from tokens, decimal floats, and time rates with an optional `x`. The integer text readers say
 * why they failed, while the token, float and rate readers just return an empty optional. Tables
 * of typed text and expected value drive most cases.
 */
#include "number_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace velmora::command {
namespace {

// One leading plus and leading zeros are allowed. A lone sign is an invalid digit, not empty text,
// and UINT64_MAX + 1 is too large instead of wrapping to 0.
TEST(NumberReaders, UnsignedDecimalText) {
  using E = NumberError;
  // For rows with ok set, the error column is filler and is not compared.
  const struct {
    const char* text;
    bool ok;
    uint64_t value;
    E error;
  } cases[] = {
      {"0", true, 0, E::Empty},
      {"+7", true, 7, E::Empty},
      {"007", true, 7, E::Empty},
      {"18446744073709551615", true, UINT64_MAX, E::Empty},
      {"18446744073709551616", false, 0, E::TooLarge},
      {"99999999999999999999999", false, 0, E::TooLarge},
      {"", false, 0, E::Empty},
      {"+", false, 0, E::InvalidDigit},
      {"-", false, 0, E::InvalidDigit},
      {"-1", false, 0, E::InvalidDigit},
      {"++1", false, 0, E::InvalidDigit},
      {"0x10", false, 0, E::InvalidDigit},
      {"1 ", false, 0, E::InvalidDigit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = parse_u64_text(c.text);
    ASSERT_EQ(got.has_value(), c.ok);
    if (c.ok)
      EXPECT_EQ(*got, c.value);
    else
      EXPECT_EQ(got.error(), c.error);
  }
  // Narrower readers accept exactly up to their type's maximum, so 255 fits eight bits and 256 is
  // refused, not cut down to 0.
  EXPECT_EQ(*parse_u8_text("255"), 255);
  EXPECT_EQ(parse_u8_text("256").error(), NumberError::TooLarge);
  EXPECT_EQ(*parse_u16_text("+65535"), 65535);
  EXPECT_EQ(parse_u16_text("65536").error(), NumberError::TooLarge);
  EXPECT_EQ(*parse_u32_text("4294967295"), UINT32_MAX);
  EXPECT_EQ(parse_u32_text("4294967296").error(), NumberError::TooLarge);
}

TEST(NumberReaders, TokensMustBeWordLike) {
  const Token word{TokenKind::Word, "+10", 0, 3};
  // The text holds 42 without its quotes, while the span 0 to 4 counts them.
  const Token quoted{TokenKind::Quoted, "42", 0, 4};
  const Token comma{TokenKind::Comma, "", 0, 1};
  EXPECT_EQ(parse_u32_token(&word), 10u);
  EXPECT_EQ(parse_u64_token(&quoted), 42u);
  EXPECT_EQ(parse_u8_token(&comma), std::nullopt);
  // A null token reads as no number, so a caller may pass the result of looking past the last
  // token.
  EXPECT_EQ(parse_u8_token(nullptr), std::nullopt);
}

// Overflow is not a failure: `1e39` exceeds the largest float and gives infinity, and a zero
// mantissa stays 0 whatever its exponent.
TEST(NumberReaders, DecimalFloat) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* text;
    float value;
  } ok[] = {
      {"1.5", 1.5f},       {"1.", 1.0f},
      {".5", 0.5f},        {"-2e3", -2000.0f},
      {"+1E+2", 100.0f},   {"1.2345", 1.2345f},
      {"1e39", inf},       {"-1e39", -inf},
      {"0.0001e50", inf},  {"1e99999999999999999999", inf},
      {"1e-45", 1.4e-45f}, {"inf", inf},
      {"-Infinity", -inf}, {"3.4028235e38", 3.4028235e38f},
      {"0e999999", 0.0f},
  };
  for (const auto& c : ok) {
    SCOPED_TRACE(c.text);
    auto got = parse_decimal_f32(c.text);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.value);
  }
  // Below the smallest float: a zero that keeps its sign.
  auto tiny = parse_decimal_f32("-1e-50");
  ASSERT_TRUE(tiny.has_value());
  EXPECT_EQ(*tiny, 0.0f);
  // Needed as a separate check because -0.0f compares equal to 0.0f.
  EXPECT_TRUE(std::signbit(*tiny));
  EXPECT_EQ(parse_decimal_f32("1e-46"), 0.0f);
  for (const char* nan : {"nan", "NaN", "-nan"}) {
    SCOPED_TRACE(nan);
    auto got = parse_decimal_f32(nan);
    ASSERT_TRUE(got.has_value());
    // NaN is unequal even to itself, so these words can't sit in the value table above.
    EXPECT_TRUE(std::isnan(*got));
  }
  for (const char* bad : {"", "+", "-", ".", "1e", "1e+", "e5", "0x10", "nan(abc)", " 1", "1 ",
                          "1,5", "1.5.", "infx", "--1", "+-1", "1e5.0"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parse_decimal_f32(bad), std::nullopt);
  }
}

// The range 0 to 64 applies to the rounded float: `64.0000001x` rounds to 64 and passes, while
// `64.01x` stays above it. The suffix must be a single lower-case `x`.
TEST(NumberReaders, TimeRate) {
  const struct {
    const char* text;
    float value;
  } ok[] = {{"64x", 64.0f},         {"64", 64.0f},    {"0.5x", 0.5f}, {"0x", 0.0f},
            {"64.0000001x", 64.0f}, {"1e-50x", 0.0f}, {"+4x", 4.0f}};
  for (const auto& c : ok) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_time_rate(c.text), c.value);
  }
  // Negative zero is not below 0, so it passes the range check with its sign kept.
  EXPECT_TRUE(std::signbit(*parse_time_rate("-0x")));
  for (const char* bad : {"65x", "4X", "infx", "-1x", "nanx", "x", "", "4xx", "64.01x"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parse_time_rate(bad), std::nullopt);
  }
}

}  // namespace
}  // namespace velmora::command
