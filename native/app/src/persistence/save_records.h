#pragma once
// The field lists of the records a save carries beside the world and its causal history. Wire
// forms, all varints unless said otherwise:
//   chart sample   tick (64-bit), then the twelve 32-bit levels in the order listed below
//   chart ring     its samples, counted, oldest first
//   charts         the hour, day and month rings, then the pending day and month samples
//   colony record  number, value, text, optional number, flag (byte), bytes
//   replay log     schema (16-bit), seed, the commands counted (world_command_codec.h)

#include <cstddef>
#include <utility>
#include <vector>

#include "charts.h"
#include "colony_record.h"
#include "encoding/compact_codec.h"
#include "replay_log.h"
#include "world_command_codec.h"

namespace velmora::app {

// A chart ring's wire form: its samples, read back into a ring that keeps `capacity`.
struct RingOf {
  size_t capacity;
};

}  // namespace velmora::app

namespace velmora::sim {

template <>
struct CompactFields<app::ChartSample> {
  template <class V>
  static void visit(V& v, app::ChartSample& s) {
    v(s.tick);
    v(s.population);
    v(s.granary);
    v(s.eggs);
    v(s.larvae);
    v(s.pupae);
    v(s.infected);
    v(s.predators);
    v(s.energy);
    v(s.health);
    v(s.hydration);
    v(s.nest_moisture);
    v(s.distance);
  }
};

template <>
struct CompactFormCodec<app::ChartRing, app::RingOf> {
  static void write(CompactWriter& w, const app::ChartRing& ring, app::RingOf) {
    w.write_length(ring.size());
    for (size_t i = 0; i < ring.size(); ++i) compact_write(w, ring[i]);
  }
  // No ring is saved with more samples than it keeps: a longer count is refused as it is read,
  // before any sample is built.
  static void read(CompactReader& r, app::ChartRing& ring, app::RingOf form) {
    std::vector<app::ChartSample> samples;
    compact_read(r, samples, CountAtMost{form.capacity});
    ring = app::ChartRing(form.capacity, std::move(samples));
  }
};

template <>
struct CompactFields<app::Charts> {
  template <class V>
  static void visit(V& v, app::Charts& c) {
    v(c.hours, app::RingOf{app::CHART_HOURS_KEPT});
    v(c.days, app::RingOf{app::CHART_DAYS_KEPT});
    v(c.months, app::RingOf{app::CHART_MONTHS_KEPT});
    // Fewer than a roll-up's worth wait between roll-ups.
    v(c.pending_days, CountAtMost{app::HOURS_PER_DAY_SAMPLE - 1});
    v(c.pending_months, CountAtMost{app::DAYS_PER_MONTH_SAMPLE - 1});
  }
};

template <>
struct CompactFields<app::ColonyRecord> {
  template <class V>
  static void visit(V& v, app::ColonyRecord& c) {
    v(c.number);
    v(c.value);
    v(c.text);
    v(c.optional_number);
    v(c.flag);
    v(c.bytes);
  }
};

template <>
struct CompactFields<app::ReplayLog> {
  template <class V>
  static void visit(V& v, app::ReplayLog& log) {
    v(log.schema);
    v(log.seed);
    // The log never holds more; a longer saved count is refused before any command is built.
    v(log.commands, CountAtMost{app::REPLAY_COMMANDS_MAX});
  }
};

}  // namespace velmora::sim
