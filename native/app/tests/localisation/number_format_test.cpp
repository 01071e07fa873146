/*
 * Pins the exact text of integers, fixed, signed and trimmed decimals, and temperatures. The
 * built-in catalogue gives the en-GB results, and with_formats supplies a localiser with other
 * separators, group sizes or temperature scale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "localiser.h"
#include "test_catalogues.h"

namespace velmora::localisation {
namespace {

using test_support::catalogue;

Localiser with_formats(char32_t decimal, char32_t grouping, uint8_t size,
                       TemperatureScale scale = TemperatureScale::Celsius) {
  // The literals are split before "F" because a hex escape takes every hex digit that follows it,
  // and F is one.
  LocaleCatalogue c = catalogue("xx-YY", PluralRule::OneOther,
                                {{"number.negative", "\xE2\x88\x92{value}"},
                                 {"unit.temperature.fahrenheit",
                                  "{value} \xC2\xB0"
                                  "F"}});
  c.decimal_separator = decimal;
  c.grouping_separator = grouping;
  c.grouping_size = size;
  c.temperature_scale = scale;
  // The built-in catalogue stays at index 0, so a message the custom one lacks can still be found
  // there.
  return Localiser({Localiser::builtin().locales()[0], std::move(c)}, {}, 1);
}

TEST(NumberFormat, IntegersInEnGb) {
  const Localiser loc = Localiser::builtin();
  const struct {
    uint64_t n;
    const char* out;
  } cases[] = {
      {0, "0"},          {999, "999"},           {1000, "1,000"},
      {65535, "65,535"}, {1000000, "1,000,000"}, {UINT64_MAX, "18,446,744,073,709,551,615"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(loc.format_integer(c.n), c.out);
  }
}

TEST(NumberFormat, OtherSeparatorsAndGroupSizes) {
  // Groups are counted from the right, so the short group comes first: seven digits in fours give
  // 3 + 4.
  EXPECT_EQ(with_formats(U'.', U' ', 4).format_integer(1000000), "100 0000");
  EXPECT_EQ(with_formats(U'.', U' ', 1).format_integer(123), "1 2 3");
  EXPECT_EQ(with_formats(U',', U'.', 3).format_signed(1234.5, 2), "1.234,50");
  // Multi-byte separators are written whole: U+066B and U+066C.
  EXPECT_EQ(with_formats(U'\u066B', U'\u066C', 3).format_signed(1234.5, 1),
            "1\xD9\xAC"
            "234\xD9\xAB"
            "5");
  // Trimming must drop the two-byte decimal separator whole along with the zeros after it.
  EXPECT_EQ(with_formats(U'\u066B', U'\u066C', 3).format_trimmed(1234.0, 2),
            "1\xD9\xAC"
            "234");
}

TEST(NumberFormat, SignedAndFixedInEnGb) {
  const Localiser loc = Localiser::builtin();
  // Rounding comes before grouping: 999.999 to two decimals carries into a fourth digit and so
  // gains a separator. The sign survives rounding to zero, and NaN and infinity take neither
  // decimals nor separators.
  const struct {
    double value;
    size_t decimals;
    const char* out;
  } cases[] = {
      {1000000.891, 2, "1,000,000.89"},
      {-1234.5, 1, "-1,234.5"},
      {0.125, 2, "0.12"},  // exact tie goes to the even digit
      {0.375, 2, "0.38"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {1.005, 2, "1.00"},  // stored slightly below 1.005
      {999.999, 2, "1,000.00"},
      {-0.0, 0, "-0"},
      {-0.004, 2, "-0.00"},
      {0.0, 2, "0.00"},
      {1e20, 0, "100,000,000,000,000,000,000"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
      {-std::numeric_limits<double>::infinity(), 1, "-inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " with " << c.decimals);
    EXPECT_EQ(loc.format_signed(c.value, c.decimals), c.out);
  }
  EXPECT_EQ(loc.format_fixed(999.999, 2), "1,000.00");
}

TEST(NumberFormat, TrimmedInEnGb) {
  const Localiser loc = Localiser::builtin();
  // Only zeros after the decimal separator go, so 10 with no decimals and 100.0 keep theirs.
  // -0.001 rounds to -0.00 and is cut to "-0".
  const struct {
    double value;
    size_t decimals;
    const char* out;
  } cases[] = {{2.50, 2, "2.5"},  {2.0, 2, "2"},     {10, 0, "10"},        {1234.5, 1, "1,234.5"},
               {-0.001, 2, "-0"}, {100.0, 2, "100"}, {1000.0, 1, "1,000"}, {0.0, 2, "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " with " << c.decimals);
    EXPECT_EQ(loc.format_trimmed(c.value, c.decimals), c.out);
  }
}

TEST(NumberFormat, Temperatures) {
  const Localiser en = Localiser::builtin();
  EXPECT_EQ(en.format_temperature(21.456, 2), "21.46 deg C");
  EXPECT_EQ(en.format_temperature(-3.5, 1), "-3.5 deg C");
  const Localiser f = with_formats(U'.', U',', 3, TemperatureScale::Fahrenheit);
  EXPECT_EQ(f.format_temperature(25, 2),
            "77.00 \xC2\xB0"
            "F");
  // -40 is the same on both scales, which leaves the sign to check: it is U+2212 from the
  // fixture's number.negative, not the ASCII hyphen.
  EXPECT_EQ(f.format_temperature(-40, 1),
            "\xE2\x88\x92"
            "40.0 \xC2\xB0"
            "F");
  // ((c * 9) / 5) + 32 in that order: 0.1 C is 32.18 F to two decimals.
  EXPECT_EQ(f.format_temperature(0.1, 2),
            "32.18 \xC2\xB0"
            "F");
}

TEST(NumberFormatDeathTest, TooManyDecimalsStops) {
  const Localiser loc = Localiser::builtin();
  // 65536 is the first count past the bound.
  EXPECT_DEATH((void)loc.format_fixed(1.0, 65536), "format decimals within 65535");
}

}  // namespace
}  // namespace velmora::localisation
