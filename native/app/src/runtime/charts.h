#pragma once
// A colony's chart history: twelve measures sampled once a game hour from the published frame,
// kept at three resolutions (hours, days, thirty-day months) in bounded rings.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frame_snapshot.h"

namespace velmora::app {

struct ChartSample {
  uint64_t tick = 0;
  // Levels, averaged when samples are rolled up.
  uint32_t population = 0;
  uint32_t granary = 0;
  uint32_t eggs = 0;
  uint32_t larvae = 0;
  uint32_t pupae = 0;
  uint32_t infected = 0;
  uint32_t predators = 0;
  uint32_t energy = 0;  // percentages from here on
  uint32_t health = 0;
  uint32_t hydration = 0;
  uint32_t nest_moisture = 0;
  // A running total in whole tiles, carried from the newest sample when rolled up.
  uint32_t distance = 0;
  friend bool operator==(const ChartSample&, const ChartSample&) = default;
};

// A chart sample is taken of the frame of every tick that is a multiple of this.
inline constexpr uint64_t CHART_SAMPLE_TICKS = 600;
inline constexpr size_t CHART_HOURS_KEPT = 240;
inline constexpr size_t CHART_DAYS_KEPT = 360;
inline constexpr size_t CHART_MONTHS_KEPT = 120;
inline constexpr size_t HOURS_PER_DAY_SAMPLE = 24;
inline constexpr size_t DAYS_PER_MONTH_SAMPLE = 30;

// A first-in first-out buffer of samples that keeps the newest `capacity`. Pushing never moves
// the samples already held. A ring restored from a save may hold more than its capacity until
// Charts::validate refuses it; pushing onto such a ring first drops the surplus.
class ChartRing {
 public:
  explicit ChartRing(size_t capacity) : capacity_(capacity) {}
  ChartRing(size_t capacity, std::vector<ChartSample> oldest_first)
      : capacity_(capacity), buf_(std::move(oldest_first)) {}

  size_t size() const { return buf_.size(); }
  bool empty() const { return buf_.empty(); }
  size_t capacity() const { return capacity_; }
  // The i-th sample, oldest first.
  const ChartSample& operator[](size_t i) const { return buf_[(head_ + i) % buf_.size()]; }
  void push(const ChartSample& s);
  std::vector<ChartSample> samples() const;

  friend bool operator==(const ChartRing& a, const ChartRing& b) {
    if (a.capacity_ != b.capacity_ || a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (!(a[i] == b[i])) return false;
    }
    return true;
  }

 private:
  size_t capacity_;
  std::vector<ChartSample> buf_;
  size_t head_ = 0;  // where the oldest sample sits once the ring has wrapped
};

// The five lists of a Charts, in the order a load checks their lengths.
enum class ChartList : uint8_t { Hours, Days, Months, PendingDays, PendingMonths };

// The most samples a list of a Charts holds between pushes.
size_t chart_list_bound(ChartList list);
// The text a load refuses charts with whose `list` holds `count` samples, past its bound.
std::string chart_count_refusal(ChartList list, uint64_t count);

struct Charts {
  ChartRing hours{CHART_HOURS_KEPT};
  ChartRing days{CHART_DAYS_KEPT};
  ChartRing months{CHART_MONTHS_KEPT};
  std::vector<ChartSample> pending_days;    // fewer than 24 between pushes
  std::vector<ChartSample> pending_months;  // fewer than 30 between pushes

  // Appends an hourly sample; every 24th makes a day sample, every 30th day sample a month.
  void push(const ChartSample& sample);
  // The first breach of the bounds or of the tick order, as the text a load refuses with.
  std::optional<std::string> validate() const;

  friend bool operator==(const Charts&, const Charts&) = default;
};

// The hourly point of the frame's active colony (the means run over every colony's ants).
ChartSample sample_charts(const records::FrameSnapshot& frame);

// The newest tick, the integer means of the levels and the newest distance; none for no samples.
std::optional<ChartSample> average_chart_samples(std::span<const ChartSample> samples);

}  // namespace velmora::app
