/*
 * Turns published frames into chart samples and rolls those up into coarser ones. An hourly sample
 * enters Charts::push, which stores it in the hour ring and also in a pending list; a full list is
 * averaged into a day sample, which takes the same path towards a month. A full ring overwrites
 * its oldest sample. Pushing checks neither tick order nor the pending bounds of restored data, so
 * validate does that separately.
 */
#include "charts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric.h"

namespace velmora::app {

namespace {

// round(v * 100), halves away from zero, all in 32-bit floats; NaN gives 0.
uint32_t percent(float v) { return sat_cast<uint32_t>(std::round(v * 100.0f)); }

// Means above 1 read as full; the others are held at 0 from below only.
uint32_t level_percent(float mean) {
  // A NaN mean fails this test, passes through std::max as its first argument and becomes 0 in
  // percent. A mean of 0.456 gives 46.
  if (mean > 1.0f) return 100;
  return percent(std::max(mean, 0.0f));
}

uint32_t unit_percent(float v) { return percent(std::min(std::max(v, 0.0f), 1.0f)); }

// Equal neighbouring ticks pass; only a step back fails. Reading through the ring's operator[]
// compares samples by age, so the wrap point in the buffer is not taken for a step back.
bool chronological(const ChartRing& ring) {
  for (size_t i = 1; i < ring.size(); ++i) {
    if (ring[i].tick < ring[i - 1].tick) return false;
  }
  return true;
}

bool chronological(const std::vector<ChartSample>& list) {
  return std::is_sorted(list.begin(), list.end(),
                        [](const ChartSample& a, const ChartSample& b) { return a.tick < b.tick; });
}

std::string order_text(const char* name) {
  return "saved chart " + std::string(name) + " samples are not in chronological order";
}

}  // namespace

size_t chart_list_bound(ChartList list) {
  switch (list) {
    case ChartList::Hours:
      return CHART_HOURS_KEPT;
    case ChartList::Days:
      return CHART_DAYS_KEPT;
    case ChartList::Months:
      return CHART_MONTHS_KEPT;
    case ChartList::PendingDays:
      // Charts::push empties the list as soon as it reaches 24, so 23 is the most that can wait
      // between pushes.
      return HOURS_PER_DAY_SAMPLE - 1;
    case ChartList::PendingMonths:
      return DAYS_PER_MONTH_SAMPLE - 1;
  }
  return 0;
}

// A day roll-up of 24, for example, gives "saved chart day roll-up has 24 pending samples; maximum
// is 23".
std::string chart_count_refusal(ChartList list, uint64_t count) {
  const std::string maximum = std::to_string(chart_list_bound(list));
  const auto history = [&](const char* name) {
    return "saved chart " + std::string(name) + " history has " + std::to_string(count) +
           " samples; maximum is " + maximum;
  };
  const auto pending = [&](const char* name) {
    return "saved chart " + std::string(name) + " roll-up has " + std::to_string(count) +
           " pending samples; maximum is " + maximum;
  };
  switch (list) {
    case ChartList::Hours:
      return history("hour");
    case ChartList::Days:
      return history("day");
    case ChartList::Months:
      return history("month");
    case ChartList::PendingDays:
      return pending("day");
    case ChartList::PendingMonths:
      return pending("month");
  }
  return {};
}

void ChartRing::push(const ChartSample& s) {
  // With a capacity of 0, capacity_ - 1 would wrap and the modulo at the end would divide by zero.
  if (capacity_ == 0) return;
  if (buf_.size() > capacity_) {
    // A restored ring beyond its bound: keep its newest samples, in order, and carry on.
    std::vector<ChartSample> kept = samples();
    // Keeps one fewer than the capacity to leave room for the new sample: of 250 samples in a ring
    // of 240, the oldest 11 go, 239 stay and the push below makes 240.
    kept.erase(kept.begin(),
               kept.end() - static_cast<std::ptrdiff_t>(std::min(kept.size(), capacity_ - 1)));
    buf_ = std::move(kept);
    head_ = 0;
  }
  if (buf_.size() < capacity_) {
    buf_.push_back(s);
    return;
  }
  // In a full ring head_ marks the oldest sample; it is overwritten, and the next slot becomes the
  // oldest.
  buf_[head_] = s;
  head_ = (head_ + 1) % capacity_;
}

std::vector<ChartSample> ChartRing::samples() const {
  std::vector<ChartSample> out;
  out.reserve(buf_.size());
  for (size_t i = 0; i < buf_.size(); ++i) out.push_back((*this)[i]);
  return out;
}

void Charts::push(const ChartSample& sample) {
  hours.push(sample);
  pending_days.push_back(sample);
  if (pending_days.size() < HOURS_PER_DAY_SAMPLE) return;
  // The dereference holds because the list has at least 24 samples here, and averaging returns
  // none only for an empty span.
  const ChartSample day = *average_chart_samples(pending_days);
  pending_days.clear();
  days.push(day);
  pending_months.push_back(day);
  if (pending_months.size() < DAYS_PER_MONTH_SAMPLE) return;
  const ChartSample month = *average_chart_samples(pending_months);
  pending_months.clear();
  months.push(month);
}

std::optional<std::string> Charts::validate() const {
  const struct {
    ChartList list;
    size_t size;
  } lengths[] = {{ChartList::Hours, hours.size()},
                 {ChartList::Days, days.size()},
                 {ChartList::Months, months.size()},
                 {ChartList::PendingDays, pending_days.size()},
                 {ChartList::PendingMonths, pending_months.size()}};
  // Lengths are checked before order, so charts with several breaches report the first overlong
  // list.
  for (const auto& l : lengths) {
    if (l.size > chart_list_bound(l.list)) return chart_count_refusal(l.list, l.size);
  }
  if (!chronological(hours)) return order_text("hour");
  if (!chronological(days)) return order_text("day");
  if (!chronological(months)) return order_text("month");
  if (!chronological(pending_days)) return order_text("day roll-up");
  if (!chronological(pending_months)) return order_text("month roll-up");
  return std::nullopt;
}

ChartSample sample_charts(const records::FrameSnapshot& frame) {
  ChartSample s;
  s.tick = frame.tick;
  s.population = frame.population;
  s.granary = frame.granary;
  for (const records::BroodRow& b : records::rows(frame.brood)) {
    if (b.stage == sim::BroodStage::Larva) {
      ++s.larvae;
    } else if (b.stage == sim::BroodStage::Pupa) {
      ++s.pupae;
    } else {
      // Any stage other than larva or pupa counts as an egg.
      ++s.eggs;
    }
  }
  s.predators = static_cast<uint32_t>(records::rows(frame.predators).size());
  const auto ants = records::rows(frame.ants);
  // Without ants the three means stay 0 and nothing is divided by zero.
  if (!ants.empty()) {
    float energy = 0.0f;
    float health = 0.0f;
    float hydration = 0.0f;
    for (const records::AntView& v : ants) {
      if (v.infected) ++s.infected;
      energy += v.energy;
      health += v.health;
      hydration += v.hydration;
    }
    const float n = static_cast<float>(ants.size());
    s.energy = level_percent(energy / n);
    s.health = level_percent(health / n);
    s.hydration = unit_percent(hydration / n);
  }
  s.nest_moisture = unit_percent(frame.nest_moisture);
  const uint64_t walked = sat_add(frame.counters.worker_distance, frame.counters.queen_distance);
  // Capped at 4294967295; keeping just the low 32 bits would make the running total jump
  // backwards.
  s.distance =
      static_cast<uint32_t>(std::min<uint64_t>(walked, std::numeric_limits<uint32_t>::max()));
  return s;
}

std::optional<ChartSample> average_chart_samples(std::span<const ChartSample> samples) {
  if (samples.empty()) return std::nullopt;
  uint64_t sums[11] = {};
  for (const ChartSample& s : samples) {
    // The order here must match the indices passed to mean below.
    const uint32_t levels[11] = {s.population, s.granary,   s.eggs,         s.larvae,
                                 s.pupae,      s.infected,  s.predators,    s.energy,
                                 s.health,     s.hydration, s.nest_moisture};
    for (size_t i = 0; i < 11; ++i) sums[i] += levels[i];
  }
  const uint64_t n = samples.size();
  // Division drops the fraction: levels 10 and 13 average to 11. Months average day means that
  // were already cut this way.
  const auto mean = [&](size_t i) { return static_cast<uint32_t>(sums[i] / n); };
  ChartSample out;
  // Relies on the span being oldest first, as the pending lists are when samples arrive in order.
  out.tick = samples.back().tick;
  out.population = mean(0);
  out.granary = mean(1);
  out.eggs = mean(2);
  out.larvae = mean(3);
  out.pupae = mean(4);
  out.infected = mean(5);
  out.predators = mean(6);
  out.energy = mean(7);
  out.health = mean(8);
  out.hydration = mean(9);
  out.nest_moisture = mean(10);
  out.distance = samples.back().distance;
  return out;
}

}  // namespace velmora::app
