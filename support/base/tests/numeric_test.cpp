/*
 * Checks the arithmetic helpers where plain C++ operators and casts would overflow, truncate or
 * hand back NaN. Conversions, sums and products are held at the bounds of the result type, while
 * the wrapping helpers go round modulo 2^64. Division is checked through its quotient and
 * remainder together, so the two must agree on rounding. The table-driven tests attach each row's
 * input to a failure with SCOPED_TRACE, since the assertions themselves are shared by the rows.
 */
#include "numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace velmora {
namespace {

// A float cannot hold INT32_MAX exactly: near 2^31 the neighbours are 2147483520 and 2147483648.
// The first must convert unchanged and the second must saturate, so the pair brackets the bound as
// closely as float allows.
TEST(SatCast, FloatToSigned32) {
  const struct {
    float in;
    int32_t out;
  } cases[] = {{NAN, 0},
               {-INFINITY, INT32_MIN},
               {INFINITY, INT32_MAX},
               {-0.0f, 0},
               {2147483648.0f, INT32_MAX},
               {-2147483648.0f, INT32_MIN},
               {-2.9f, -2},
               {2.9f, 2},
               {2147483520.0f, 2147483520}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "in=" << c.in);
    EXPECT_EQ(sat_cast<int32_t>(c.in), c.out);
  }
}

TEST(SatCast, FloatToUnsigned) {
  const struct {
    float in;
    uint16_t out16;
    uint32_t out32;
    uint64_t out64;
  } cases[] = {
      {NAN, 0, 0, 0},
      {-1.0f, 0, 0, 0},
      {-0.5f, 0, 0, 0},
      {65535.0f, 65535, 65535, 65535},
      {65536.0f, 65535, 65536, 65536},
      {4294967296.0f, 65535, UINT32_MAX, 4294967296ull},
      {INFINITY, 65535, UINT32_MAX, UINT64_MAX},
      {1.9999f, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "in=" << c.in);
    EXPECT_EQ(sat_cast<uint16_t>(c.in), c.out16);
    EXPECT_EQ(sat_cast<uint32_t>(c.in), c.out32);
    EXPECT_EQ(sat_cast<uint64_t>(c.in), c.out64);
  }
  // Doubles reach what the float table does not: the first literal is 2^64, one past UINT64_MAX,
  // and the second lies below INT64_MIN, about -9.22e18.
  EXPECT_EQ(sat_cast<uint64_t>(1.8446744073709552e19), UINT64_MAX);
  EXPECT_EQ(sat_cast<int64_t>(-9.3e18), INT64_MIN);
}

TEST(Saturating, AddAndSubtractStopAtTheBounds) {
  EXPECT_EQ(sat_add<uint8_t>(250, 5), 255);
  EXPECT_EQ(sat_add<uint8_t>(250, 6), 255);
  EXPECT_EQ(sat_add<uint8_t>(250, 4), 254);
  EXPECT_EQ(sat_add<uint16_t>(65535, 1), 65535);
  EXPECT_EQ(sat_add<uint32_t>(UINT32_MAX - 1, 1), UINT32_MAX);
  EXPECT_EQ(sat_add<uint64_t>(UINT64_MAX, UINT64_MAX), UINT64_MAX);
  EXPECT_EQ(sat_sub<uint32_t>(3, 5), 0u);
  EXPECT_EQ(sat_sub<uint32_t>(5, 5), 0u);
  EXPECT_EQ(sat_sub<uint64_t>(5, 3), 2u);
  EXPECT_EQ(sat_inc<uint32_t>(UINT32_MAX), UINT32_MAX);
}

TEST(Saturating, MultiplyStopsAtTheMaximum) {
  EXPECT_EQ(sat_mul<uint64_t>(600, 7), 4'200u);
  EXPECT_EQ(sat_mul<uint64_t>(0, UINT64_MAX), 0u);
  EXPECT_EQ(sat_mul<uint64_t>(UINT64_MAX, 1), UINT64_MAX);
  // The true product is 2^64, which would wrap to 0, so a check that only looks for a small result
  // would miss it.
  EXPECT_EQ(sat_mul<uint64_t>(uint64_t{1} << 32, uint64_t{1} << 32), UINT64_MAX);
  EXPECT_EQ(sat_mul<uint32_t>(65'536, 65'535), 4'294'901'760u);
  EXPECT_EQ(sat_mul<uint32_t>(65'536, 65'536), UINT32_MAX);
}

// The quotient rounds toward negative infinity and a nonzero remainder takes the divisor's sign:
// -7 / 2 gives -4 and 1, because -4 * 2 + 1 = -7. INT64_MIN / -1 is the exception to a = q * d +
// r: 2^63 does not fit, so the quotient saturates.
TEST(FloorDivision, SignsAndExtremes) {
  const struct {
    int64_t a, d, q, r;
  } cases[] = {{7, 2, 3, 1},
               {-7, 2, -4, 1},
               {7, -2, -4, -1},
               {-7, -2, 3, -1},
               {-1, 14400, -1, 14399},
               {0, 5, 0, 0},
               {-14400, 14400, -1, 0},
               {INT64_MIN, 1, INT64_MIN, 0},
               {INT64_MIN, -1, INT64_MAX, 0},
               {INT64_MIN, 86400, -106751991167301, 30592},
               {INT64_MAX, 86400, 106751991167300, 55807}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.d);
    EXPECT_EQ(floor_div(c.a, c.d), c.q);
    EXPECT_EQ(floor_mod(c.a, c.d), c.r);
  }
}

TEST(Wrapping, SignedArithmeticWraps) {
  EXPECT_EQ(wrap_sub(INT64_MIN, 1), INT64_MAX);
  // Twice INT64_MAX is 2^64 - 2, which reads as -2 in 64 signed bits.
  EXPECT_EQ(wrap_mul(INT64_MAX, 2), -2);
}

TEST(NanAware, MinMaxIgnoreNanClampKeepsIt) {
  EXPECT_EQ(nan_min(NAN, 1.0f), 1.0f);
  EXPECT_EQ(nan_min(1.0f, NAN), 1.0f);
  EXPECT_EQ(nan_max(NAN, -1.0f), -1.0f);
  EXPECT_EQ(nan_max(2.0f, 3.0f), 3.0f);
  // NaN compares unequal even to itself, so EXPECT_EQ could not check this result.
  EXPECT_TRUE(std::isnan(nan_max(NAN, NAN)));
  EXPECT_EQ(fclamp(-INFINITY, 0.0f, 1.0f), 0.0f);
  EXPECT_EQ(fclamp(INFINITY, 0.0f, 1.0f), 1.0f);
  EXPECT_EQ(fclamp(0.5, 0.0, 1.0), 0.5);
  EXPECT_TRUE(std::isnan(fclamp(NAN, 0.0f, 1.0f)));
}

}  // namespace
}  // namespace velmora
