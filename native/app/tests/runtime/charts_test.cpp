/*
 * Covers the chart history kept for a run. Samples enter an hour ring; 24 of them average into a
 * day and 30 days into a month, with unfinished groups waiting in pending lists. Samples
 * themselves are taken from a frame snapshot as percentages, counts and totals. A history put
 * together from saved lists goes through validate, which returns the first breach as text, or
 * nothing.
 */
#include "charts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace velmora::app {
namespace {

using records::AntView;
using records::FrameSnapshot;

ChartSample at_tick(uint64_t tick, uint32_t population = 0, uint32_t distance = 0) {
  ChartSample s;
  s.tick = tick;
  s.population = population;
  s.distance = distance;
  return s;
}

std::vector<ChartSample> ticks(std::initializer_list<uint64_t> list) {
  std::vector<ChartSample> out;
  for (uint64_t t : list) out.push_back(at_tick(t));
  return out;
}

TEST(ChartsPush, TwentyFourHoursMakeADay) {
  Charts c;
  // The population equals the hour's number, which makes the day's mean easy to work out. 23
  // samples stop one short of the roll-up.
  for (uint64_t i = 1; i <= 23; ++i) c.push(at_tick(i * 600, static_cast<uint32_t>(i)));
  EXPECT_TRUE(c.days.empty());
  EXPECT_EQ(c.pending_days.size(), 23u);
  c.push(at_tick(24 * 600, 24));
  EXPECT_TRUE(c.pending_days.empty());
  ASSERT_EQ(c.days.size(), 1u);
  EXPECT_EQ(c.days[0].tick, 24u * 600);
  EXPECT_EQ(c.days[0].population, 12u);  // (1 + ... + 24) / 24 = 12.5, floored
  // The finished day is at once queued as the first of the 30 that a month needs.
  EXPECT_EQ(c.pending_months.size(), 1u);
}

TEST(ChartsPush, ThirtyDaysMakeAMonthAndTheHourRingKeepsTheNewest) {
  Charts c;
  // 720 is 24 * 30, exactly one month, so both pending lists end empty. The hour ring holds 240,
  // which leaves ticks 481 to 720.
  for (uint64_t i = 1; i <= 720; ++i) c.push(at_tick(i));
  EXPECT_EQ(c.hours.size(), 240u);
  EXPECT_EQ(c.days.size(), 30u);
  EXPECT_EQ(c.months.size(), 1u);
  EXPECT_TRUE(c.pending_days.empty());
  EXPECT_TRUE(c.pending_months.empty());
  EXPECT_EQ(c.hours[0].tick, 481u);
  EXPECT_EQ(c.hours[239].tick, 720u);
  EXPECT_EQ(c.months[0].tick, 720u);
  EXPECT_EQ(c.validate(), std::nullopt);
}

TEST(ChartsAverage, LevelsFloorTheMeanDistanceTakesTheNewest) {
  // The population mean (1 + 2) / 2 = 1.5 floors to 1. Distance is not averaged to 20 but takes
  // the 30 of the newer sample, as does the tick.
  const std::vector<ChartSample> two = {at_tick(600, 1, 10), at_tick(1200, 2, 30)};
  const auto avg = average_chart_samples(two);
  ASSERT_TRUE(avg);
  EXPECT_EQ(avg->population, 1u);
  EXPECT_EQ(avg->distance, 30u);
  EXPECT_EQ(avg->tick, 1200u);
  EXPECT_EQ(average_chart_samples({}), std::nullopt);
}

FrameSnapshot frame_with(std::vector<AntView> ants) {
  FrameSnapshot f;
  f.ants = std::make_shared<const std::vector<AntView>>(std::move(ants));
  return f;
}

AntView ant(float energy, float health, float hydration, bool infected = false) {
  AntView v;
  v.energy = energy;
  v.health = health;
  v.hydration = hydration;
  v.infected = infected;
  return v;
}

TEST(ChartsSample, MeansAsPercentages) {
  // Inputs are fractions, outputs whole percentages: 0.004 is 0.4 percent and gives 0, 0.006 is
  // 0.6 and gives 1. In the last case health is (0.2 + 0.2 + 1 + 1) / 4 = 0.6, hence 60, while
  // infected is a number of ants, not a share.
  const struct {
    const char* name;
    std::vector<AntView> ants;
    uint32_t energy, health, hydration, infected;
  } cases[] = {
      {"no ants", {}, 0, 0, 0, 0},
      {"above one reads as full", {ant(1.2f, 1.2f, 1.2f)}, 100, 100, 100, 0},
      {"0.004 rounds down", {ant(0.004f, 0.004f, 0.004f)}, 0, 0, 0, 0},
      {"0.006 rounds up", {ant(0.006f, 0.006f, 0.006f)}, 1, 1, 1, 0},
      {"negative gives 0", {ant(-0.5f, -0.5f, -0.5f)}, 0, 0, 0, 0},
      {"not a number gives 0", {ant(NAN, NAN, NAN)}, 0, 0, 0, 0},
      // Healthy ants of a dormant colony and sick ones of the active colony share one mean.
      {"every colony's ants",
       {ant(1, 0.2f, 1, true), ant(1, 0.2f, 1, true), ant(1, 1, 1), ant(1, 1, 1)},
       100,
       60,
       100,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChartSample s = sample_charts(frame_with(c.ants));
    EXPECT_EQ(s.energy, c.energy);
    EXPECT_EQ(s.health, c.health);
    EXPECT_EQ(s.hydration, c.hydration);
    EXPECT_EQ(s.infected, c.infected);
  }
}

TEST(ChartsSample, CountsAndTotalsFromTheFrame) {
  FrameSnapshot f = frame_with({});
  // Rows 0 and 5 keep the default stage and count as eggs; with the unknown stage in row 4 that
  // makes 3.
  std::vector<records::BroodRow> brood(6);
  brood[1].stage = sim::BroodStage::Larva;
  brood[2].stage = sim::BroodStage::Pupa;
  brood[3].stage = sim::BroodStage::Pupa;
  brood[4].stage = static_cast<sim::BroodStage>(7);  // not a known stage: counted as an egg
  f.brood = std::make_shared<const std::vector<records::BroodRow>>(brood);
  f.predators = std::make_shared<const std::vector<records::PredatorRow>>(3);
  f.tick = 1'800;
  f.population = 9;
  f.granary = 40;
  // 42.5 percent, which is expected to round up to 43.
  f.nest_moisture = 0.425f;
  // A sum that wrapped at 64 bits would come out as 4. The expected UINT32_MAX shows that the
  // total saturates.
  f.counters.worker_distance = UINT64_MAX;
  f.counters.queen_distance = 5;
  const ChartSample s = sample_charts(f);
  EXPECT_EQ(s.tick, 1'800u);
  EXPECT_EQ(s.population, 9u);
  EXPECT_EQ(s.granary, 40u);
  EXPECT_EQ(s.eggs, 3u);
  EXPECT_EQ(s.larvae, 1u);
  EXPECT_EQ(s.pupae, 2u);
  EXPECT_EQ(s.predators, 3u);
  EXPECT_EQ(s.nest_moisture, 43u);
  EXPECT_EQ(s.distance, UINT32_MAX);
}

TEST(ChartsValidate, FirstBreachInOrder) {
  const auto many = [](size_t n) {
    std::vector<ChartSample> out;
    for (size_t i = 0; i < n; ++i) out.push_back(at_tick(i));
    return out;
  };
  // Applies one change to an empty Charts, so a case carries only the breach it sets up.
  const auto with = [](auto change) {
    Charts c;
    change(c);
    return c;
  };
  // The pending limits are one below a full group, 23 of 24 and 29 of 30, because a full group is
  // rolled up at once. Equal ticks pass; a step backwards is a breach.
  const struct {
    const char* name;
    Charts charts;
    std::optional<std::string> text;
  } cases[] = {
      {"empty", Charts{}, std::nullopt},
      {"equal ticks are in order", with([&](Charts& c) {
         c.hours = ChartRing(CHART_HOURS_KEPT, ticks({600, 600, 1200}));
       }),
       std::nullopt},
      {"241 hours", with([&](Charts& c) { c.hours = ChartRing(CHART_HOURS_KEPT, many(241)); }),
       "saved chart hour history has 241 samples; maximum is 240"},
      {"361 days", with([&](Charts& c) { c.days = ChartRing(CHART_DAYS_KEPT, many(361)); }),
       "saved chart day history has 361 samples; maximum is 360"},
      {"121 months", with([&](Charts& c) { c.months = ChartRing(CHART_MONTHS_KEPT, many(121)); }),
       "saved chart month history has 121 samples; maximum is 120"},
      {"24 pending days", with([&](Charts& c) { c.pending_days = many(24); }),
       "saved chart day roll-up has 24 pending samples; maximum is 23"},
      {"30 pending months", with([&](Charts& c) { c.pending_months = many(30); }),
       "saved chart month roll-up has 30 pending samples; maximum is 29"},
      {"hours out of order", with([&](Charts& c) {
         c.hours = ChartRing(CHART_HOURS_KEPT, ticks({1200, 600}));
       }),
       "saved chart hour samples are not in chronological order"},
      {"pending months out of order", with([&](Charts& c) {
         c.pending_months = ticks({2, 1});
       }),
       "saved chart month roll-up samples are not in chronological order"},
      {"pending days out of order", with([&](Charts& c) {
         c.pending_days = ticks({2, 1});
       }),
       "saved chart day roll-up samples are not in chronological order"},
      {"the count is reported before the order", with([&](Charts& c) {
         auto list = many(241);
         // Puts tick 1 before tick 0, so the list breaks both rules and the message tells which is
         // checked first.
         std::swap(list[0], list[1]);
         c.hours = ChartRing(CHART_HOURS_KEPT, list);
       }),
       "saved chart hour history has 241 samples; maximum is 240"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.charts.validate(), c.text);
  }
}

TEST(ChartRing, RestoredOverfullRingKeepsItsNewestOnPush) {
  std::vector<ChartSample> list;
  for (uint64_t t = 0; t < 5; ++t) list.push_back(at_tick(t));
  // A ring accepts more samples than it keeps, which is what lets validate count 241 of 240. The
  // next push trims it to ticks 3, 4 and 5.
  ChartRing ring(3, list);
  ring.push(at_tick(5));
  ASSERT_EQ(ring.size(), 3u);
  EXPECT_EQ(ring[0].tick, 3u);
  EXPECT_EQ(ring[2].tick, 5u);
}

}  // namespace
}  // namespace velmora::app
