/*
 * Checks the clock that turns a step counter into local time, season, light and temperature.
 * Sandbox clocks come from sandbox_at() and follow a 360-day calendar; real clocks come from
 * real_at() or a hand-set start_epoch and add 6 seconds of civil time per step, so 10 steps are a
 * minute and 600 an hour. With a location, daylight and sunlight follow the computed sunrise and
 * sunset, and where there is none they fall back to fixed hours. The civil date functions are
 * tested in both directions, and the real clock tests build their start times with them.
 */
#include "site/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "support/site_fixtures.h"

namespace velmora::sim {
namespace {

using test::sandbox_at;

// Signed and 64 bits wide because times go far below 1970: -57'870 days is about -5.0e9 seconds,
// which 32 bits cannot hold.
constexpr int64_t DAY_S = 86'400;

// A Real clock reading the given local civil time, with the clock at step 0.
SimClock real_at(int64_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute = 0) {
  SimClock c;
  c.mode = ClockMode::Real;
  // start_epoch holds local seconds, not UTC, so no offset is applied: 01:30 on 2 January 1970
  // gives 86'400 + 3'600 + 1'800 = 91'800.
  c.start_epoch = days_from_civil(year, month, day) * DAY_S + hour * 3600 + minute * 60;
  return c;
}

// Four seasons of 90 days make the year, so day 90 opens summer, day 270 opens winter and day 360
// is day 0 of the next spring. Daylight includes 06:00 and excludes 18:00; one step before 18:00
// the hour is still 17 and it is light.
TEST(SandboxClock, CalendarEdges) {
  const struct {
    uint64_t tick;
    uint32_t hour;
    uint64_t day;
    Season season;
    bool daylight;
    bool winter;
  } cases[] = {
      {0, 0, 0, Season::Spring, false, false},
      {6 * STEPS_PER_HOUR, 6, 0, Season::Spring, true, false},
      {18 * STEPS_PER_HOUR - 1, 17, 0, Season::Spring, true, false},
      {18 * STEPS_PER_HOUR, 18, 0, Season::Spring, false, false},
      {90 * STEPS_PER_DAY, 0, 90, Season::Summer, false, false},
      {270 * STEPS_PER_DAY, 0, 270, Season::Winter, false, true},
      {360 * STEPS_PER_DAY + 13 * STEPS_PER_HOUR, 13, 0, Season::Spring, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tick=" << c.tick);
    const SimClock clock = sandbox_at(c.tick);
    EXPECT_EQ(clock.hour(), c.hour);
    EXPECT_EQ(clock.day_of_year(), c.day);
    EXPECT_EQ(clock.season(), c.season);
    EXPECT_EQ(clock.is_daylight(), c.daylight);
    EXPECT_EQ(clock.is_winter(), c.winter);
  }
}

TEST(SandboxClock, WinterOverrideUsesItsLowestBit) {
  SimClock winter = sandbox_at(270 * STEPS_PER_DAY);
  winter.winter_override = WinterOverride::No;
  EXPECT_FALSE(winter.is_winter());
  SimClock spring = sandbox_at(0);
  spring.winter_override = WinterOverride::Yes;
  EXPECT_TRUE(spring.is_winter());
  // Bit 0 alone decides: 3 is binary 11, so winter is forced just as with Yes.
  spring.winter_override = static_cast<WinterOverride>(3);
  EXPECT_TRUE(spring.is_winter());
}

TEST(SandboxClock, SeasonsRepeatEveryFourSeasons) {
  EXPECT_EQ(sandbox_at(4 * STEPS_PER_SEASON).season(), Season::Spring);
  EXPECT_EQ(sandbox_at(7 * STEPS_PER_SEASON).season(), Season::Winter);
  // Dividing by the 600 steps of an hour before taking the remainder keeps even the largest tick
  // in range.
  EXPECT_EQ(sandbox_at(std::numeric_limits<uint64_t>::max()).hour(),
            (std::numeric_limits<uint64_t>::max() / 600) % 24);
}

TEST(SandboxClock, TemperatureAtDepth) {
  const SimClock summer_2pm = sandbox_at(STEPS_PER_SEASON + 14 * STEPS_PER_HOUR);
  // 29 is 15 + 10 + 4, the mirror of the winter sum below: a mean of 15 with a seasonal and a
  // daily swing. Both swings fade with depth, so row 311, the last of the grid, stays within 0.1
  // of the mean.
  EXPECT_EQ(summer_2pm.temperature_at_depth(0), 29.0f);
  EXPECT_NEAR(summer_2pm.temperature_at_depth(311), 15.0f, 0.1f);
  const SimClock winter_2am = sandbox_at(3 * STEPS_PER_SEASON + 2 * STEPS_PER_HOUR);
  EXPECT_EQ(winter_2am.temperature_at_depth(0), 1.0f);  // 15 - 10 - 4
  EXPECT_GT(winter_2am.temperature_at_depth(60), winter_2am.temperature_at_depth(0));
}

TEST(SandboxClock, SunlightFollowsTheDayAndStopsInRain) {
  const SimClock noon = sandbox_at(12 * STEPS_PER_HOUR);
  EXPECT_EQ(noon.sunlight(false), 1.0f);
  EXPECT_EQ(noon.sunlight(true), 0.0f);
  EXPECT_EQ(sandbox_at(0).sunlight(false), 0.0f);
  // The curve is (cos((hour - 12) * 2 pi / 24) + 1) / 2, so 06:00 lies a quarter turn from noon
  // and gives 0.5; with pi rounded to a float it is near, not exact.
  EXPECT_NEAR(sandbox_at(6 * STEPS_PER_HOUR).sunlight(false), 0.5f, 1e-6f);
}

TEST(SandboxClock, MoonlightFollowsAThirtyDayPhase) {
  EXPECT_EQ(sandbox_at(0).ambient_light(), 0.0f);                             // new moon
  EXPECT_NEAR(sandbox_at(15 * STEPS_PER_DAY).ambient_light(), 0.85f, 1e-6f);  // full moon
  EXPECT_EQ(sandbox_at(12 * STEPS_PER_HOUR).ambient_light(), 1.0f);           // daylight
}

TEST(CivilDate, KnownDays) {
  // Day 0 is 1 January 1970, and the Gregorian rules are carried back through a year 0. That year
  // is a leap year, so 29 February comes right before 1 March 0 (-719'469 and -719'468), and 1
  // March of year -1 lies 366 days earlier, at -719'834.
  const struct {
    int64_t day;
    CivilDate date;
  } cases[] = {
      {0, {1970, 1, 1}},        {-1, {1969, 12, 31}},   {11'016, {2000, 2, 29}},
      {-25'508, {1900, 3, 1}},  {-719'468, {0, 3, 1}},  {-719'469, {0, 2, 29}},
      {19'722, {2023, 12, 31}}, {-719'834, {-1, 3, 1}}, {2'932'896, {9999, 12, 31}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "day=" << c.day);
    EXPECT_EQ(civil_from_days(c.day), c.date);
    EXPECT_EQ(days_from_civil(c.date.year, c.date.month, c.date.day), c.day);
  }
}

TEST(CivilDate, ConsecutiveDaysOverManyCenturies) {
  const int64_t start = -800'000;
  CivilDate prev = civil_from_days(start);
  for (int64_t d = start + 1; d <= 800'000; ++d) {
    const CivilDate cur = civil_from_days(d);
    // prev is the date of day d - 1, so a correct date moves by one day, to the first of the next
    // month, or from 31 December to 1 January. A repeated date fails all three conditions.
    const bool next_in_month =
        cur.year == prev.year && cur.month == prev.month && cur.day == prev.day + 1;
    const bool next_month = cur.year == prev.year && cur.month == prev.month + 1 && cur.day == 1;
    const bool next_year = cur.year == prev.year + 1 && prev.month == 12 && prev.day == 31 &&
                           cur.month == 1 && cur.day == 1;
    ASSERT_TRUE(next_in_month || next_month || next_year) << "day " << d;
    ASSERT_EQ(days_from_civil(cur.year, cur.month, cur.day), d);
    prev = cur;
  }
}

TEST(CivilDate, ExtremeDayNumbersStayConsistent) {
  // These are the smallest and largest int64_t second counts divided by 86'400 and rounded down,
  // so a real clock cannot reach a day beyond them.
  for (const int64_t d : {INT64_C(-106'751'991'167'301), INT64_C(106'751'991'167'300)}) {
    const CivilDate c = civil_from_days(d);
    EXPECT_EQ(days_from_civil(c.year, c.month, c.day), d);
  }
}

TEST(RealClock, BeforeNineteenSeventy) {
  SimClock c;
  c.mode = ClockMode::Real;
  c.start_epoch = -1;  // 1969-12-31 23:59:59
  // The division has to round down: -1 / 86'400 truncated would be day 0 with a negative time of
  // day, instead of the last minute of day -1.
  EXPECT_EQ(c.day_number(), -1);
  EXPECT_EQ(c.civil_date(), (CivilDate{1969, 12, 31}));
  EXPECT_EQ(c.minute_of_day(), 1439u);
  EXPECT_EQ(c.hour(), 23u);
  EXPECT_EQ(c.season(), Season::Winter);
  EXPECT_EQ(c.day_of_year(), 364u);

  const SimClock summer_1900 = real_at(1900, 7, 1, 10, 30);
  EXPECT_EQ(summer_1900.civil_date(), (CivilDate{1900, 7, 1}));
  EXPECT_EQ(summer_1900.hour(), 10u);
  EXPECT_EQ(summer_1900.minute_of_day(), 630u);
  EXPECT_EQ(summer_1900.season(), Season::Summer);
  // Counted from zero: 31 + 28 + 31 + 30 + 31 + 30 = 181 days come before 1 July, as 1900 is no
  // leap year.
  EXPECT_EQ(summer_1900.day_of_year(), 181u);
}

TEST(RealClock, ClockSecondsCountStepsFromTheStartTick) {
  SimClock c = real_at(2024, 12, 31, 23, 59);
  c.start_tick = 100;
  c.tick = 110;  // one minute later
  EXPECT_EQ(c.civil_date(), (CivilDate{2025, 1, 1}));
  EXPECT_EQ(c.minute_of_day(), 0u);
  c.tick = 90;  // ticks before the start tick count backwards
  // The step difference is signed: 90 - 100 = -10 steps, or -60 seconds, takes 23:59 back to
  // 23:58.
  EXPECT_EQ(c.minute_of_day(), 23u * 60 + 58);
  EXPECT_EQ(c.day_of_year(), 365u);  // 2024 is a leap year
}

TEST(RealClock, ClockSecondsWrapInsteadOfOverflowing) {
  SimClock c;
  c.mode = ClockMode::Real;
  c.start_epoch = std::numeric_limits<int64_t>::max();
  c.tick = 1;
  // One step adds 6 seconds: the first wraps max to min and the other 5 follow. The date has no
  // meaning then, so the later checks ask just for values in range.
  EXPECT_EQ(c.clock_seconds(), std::numeric_limits<int64_t>::min() + 5);
  EXPECT_LT(c.hour(), 24u);
  EXPECT_LE(c.day_of_year(), 365u);
  c.start_tick = std::numeric_limits<int64_t>::min();
  c.tick = std::numeric_limits<uint64_t>::max();
  EXPECT_LT(c.minute_of_day(), 1440u);
}

TEST(RealClock, SeasonsByMonthAndHemisphere) {
  const struct {
    uint32_t month;
    uint8_t southern;
    Season season;
  } cases[] = {
      {1, 0, Season::Winter},  {2, 0, Season::Winter},  {3, 0, Season::Spring},
      {5, 0, Season::Spring},  {6, 0, Season::Summer},  {7, 0, Season::Summer},
      {9, 0, Season::Autumn},  {11, 0, Season::Autumn}, {12, 0, Season::Winter},
      {1, 1, Season::Summer},  {4, 1, Season::Autumn},  {7, 1, Season::Winter},
      {10, 1, Season::Spring},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "month=" << c.month << " southern=" << int(c.southern));
    // The middle of the month keeps clear of season edges. The southern flag shifts the seasons by
    // half a year, so January turns from winter to summer.
    SimClock clock = real_at(2023, c.month, 15, 12);
    clock.southern = c.southern;
    EXPECT_EQ(clock.season(), c.season);
    EXPECT_EQ(clock.is_winter(), c.season == Season::Winter);
  }
}

TEST(RealClock, MoonIsNewAtTheReferenceInstant) {
  SimClock c;
  c.mode = ClockMode::Real;
  c.start_epoch = 947'182'440;  // 2000-01-06 18:14, after dark without a location
  EXPECT_FALSE(c.is_daylight());
  EXPECT_NEAR(c.ambient_light(), 0.0f, 1e-6f);
  c.start_epoch += 15 * 86'400;  // just past full moon, same time of day
  ASSERT_FALSE(c.is_daylight());
  EXPECT_NEAR(c.ambient_light(), 0.85f, 2e-3f);
  c.start_epoch = -57'870 * DAY_S;  // midnight in 1811: the phase stays in [0, 1)
  const float light = c.ambient_light();
  EXPECT_GE(light, 0.0f);
  EXPECT_LE(light, 0.85f);
}

TEST(SunriseSunset, LondonAtMidsummer) {
  const auto sun = sunrise_sunset(172, 51.5f, -0.13f, 60);
  ASSERT_TRUE(sun.has_value());
  // Results are local minutes after midnight with the 60-minute offset included: 283 for sunrise
  // and 1281 for sunset.
  EXPECT_NEAR(sun->sunrise, 4 * 60 + 43, 3.0f);
  EXPECT_NEAR(sun->sunset, 21 * 60 + 21, 3.0f);
}

TEST(SunriseSunset, PolarDayAndNightHaveNone) {
  EXPECT_FALSE(sunrise_sunset(172, 80.0f, 15.0f, 60).has_value());
  EXPECT_FALSE(sunrise_sunset(355, 80.0f, 15.0f, 60).has_value());
  EXPECT_FALSE(sunrise_sunset(172, std::nanf(""), 0.0f, 0).has_value());
}

TEST(RealClockWithLocation, DaylightAndSunlightFollowTheSun) {
  SimClock c = real_at(2023, 6, 21, 4, 30);
  c.mode = ClockMode::RealWithLocation;
  c.latitude = 51.5f;
  c.longitude = -0.13f;
  c.utc_offset_minutes = 60;
  EXPECT_FALSE(c.is_daylight());
  EXPECT_EQ(c.sunlight(false), 0.0f);
  c.tick = 60 * 10;  // 05:30
  EXPECT_TRUE(c.is_daylight());
  const float morning = c.sunlight(false);
  EXPECT_GT(morning, 0.0f);
  // Solar noon is the middle of sunrise and sunset: (283 + 1281) / 2 = 782 minutes, which is
  // 13:02.
  c.tick = 60 * 10 * 8;  // 12:30, close to solar noon at 13:02
  EXPECT_GT(c.sunlight(false), morning);
  EXPECT_GT(c.sunlight(false), 0.99f);
  EXPECT_EQ(c.sunlight(true), 0.0f);
}

TEST(RealClockWithLocation, PolarSummerFallsBackToTheFixedDay) {
  SimClock c = real_at(2023, 6, 21, 3);
  c.mode = ClockMode::RealWithLocation;
  c.latitude = 78.2f;
  c.longitude = 15.6f;
  c.utc_offset_minutes = 120;
  EXPECT_FALSE(c.is_daylight());  // the sun never sets, but without a sunrise 06:00-18:00 rules
  // Sunlight falls back to the noon curve: 3 - 12 = -9 hours is 135 degrees from noon and gives
  // about 0.146, although is_daylight() is already false at this hour.
  EXPECT_NEAR(c.sunlight(false), (std::cos(-9.0f * 6.2831855f / 24.0f) + 1.0f) * 0.5f, 1e-6f);
  c.tick = 600 * 9;  // 12:00
  EXPECT_TRUE(c.is_daylight());
  EXPECT_EQ(c.sunlight(false), 1.0f);
}

TEST(RealClockWithLocation, DayThatSpansLocalMidnight) {
  // At longitude 0 with a local offset of +14 hours the sun rises around 20:00 and sets
  // around 08:00 local time.
  const auto sun = sunrise_sunset(80, 0.0f, 0.0f, 14 * 60);
  ASSERT_TRUE(sun.has_value());
  // Solar noon at longitude 0 is 12:00 UTC, or 02:00 local time here. Daylight is therefore the
  // time after sunrise or before sunset, not the time between the two, and the cases below mean
  // something only while that order holds.
  ASSERT_LT(sun->sunset, sun->sunrise);
  const struct {
    uint32_t hour;
    bool daylight;
  } cases[] = {{1, true}, {7, true}, {12, false}, {19, false}, {22, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "hour=" << k.hour);
    SimClock c = real_at(2023, 3, 21, k.hour);
    c.mode = ClockMode::RealWithLocation;
    c.utc_offset_minutes = 14 * 60;
    EXPECT_EQ(c.is_daylight(), k.daylight);
    // Sunlight has no sun curve when the sunset comes first; it uses the noon curve.
    EXPECT_NEAR(c.sunlight(false),
                (std::cos((float(k.hour) - 12.0f) * 6.2831855f / 24.0f) + 1.0f) * 0.5f, 1e-6f);
  }
}

TEST(RealClock, WithoutLocationUsesTheFixedDay) {
  SimClock c = real_at(2023, 1, 10, 7);  // London sunrise is after 08:00 in January
  c.latitude = 51.5f;                    // ignored: mode 0 has no location
  // 07:00 lies after the fixed 06:00 start but before the January sunrise, so this hour shows
  // which of the two rules is in force.
  EXPECT_TRUE(c.is_daylight());
  c.mode = static_cast<ClockMode>(3);  // bit 0 set and not Sandbox: a location
  EXPECT_FALSE(c.is_daylight());
  c.latitude = 80.0f;  // polar night: no sunrise, so the fixed day applies again
  EXPECT_TRUE(c.is_daylight());
}

}  // namespace
}  // namespace velmora::sim
