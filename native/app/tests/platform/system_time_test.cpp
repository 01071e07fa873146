/*
 * Checks the wall clock against a fixed lower bound and the local calendar fields against the C
 * library's UTC conversion.
 */
#include "system_time.h"

#include <gtest/gtest.h>
#include <time.h>

#include "scoped_zone.h"

namespace velmora::platform {
namespace {

TEST(SystemTime, WallClockIsPastTheYear2020) {
  EXPECT_GT(unix_time_ms(), uint64_t{1'577'836'800'000});
}

TEST(SystemTime, LocalFieldsAreTheInstantShiftedByTheZone) {
  // POSIX zone strings count westward as positive, so "-5:30" lies east and adds (5 * 60 + 30) *
  // 60 = 19800 seconds, while "EST5" takes 18000 away.
  const struct {
    const char* zone;
    int64_t offset_seconds;
  } cases[] = {{"UTC0", 0}, {"<+0530>-5:30", 19'800}, {"EST5", -18'000}, {"<-0001>0:01:30", -90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    ScopedZone zone(c.zone);
    const auto now = local_now();
    ASSERT_TRUE(now);
    // Reading the shifted instant as UTC gives the expected fields without using the zone.
    const time_t shifted = static_cast<time_t>(now->unix_seconds + c.offset_seconds);
    tm expected{};
    ASSERT_NE(::gmtime_r(&shifted, &expected), nullptr);
    EXPECT_EQ(now->year, expected.tm_year + 1900);
    EXPECT_EQ(now->month, static_cast<uint32_t>(expected.tm_mon + 1));
    EXPECT_EQ(now->day, static_cast<uint32_t>(expected.tm_mday));
    EXPECT_EQ(now->hour, static_cast<uint32_t>(expected.tm_hour));
    EXPECT_EQ(now->minute, static_cast<uint32_t>(expected.tm_min));
    EXPECT_EQ(now->second, static_cast<uint32_t>(expected.tm_sec));
  }
}

}  // namespace
}  // namespace velmora::platform
