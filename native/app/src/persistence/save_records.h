#pragma once
// The field lists of the records a save carries beside the world and its causal history. Wire
// forms, all varints unless said otherwise:
//   chart sample   tick (64-bit), then the twelve 32-bit levels in the order listed below
//   chart ring     its samples, counted, oldest first
//   charts         the hour, day and month rings, then the pending day and month samples
//   colony record  number, value, text, optional number, flag (byte), bytes
//   replay log     schema (16-bit), seed, the commands counted (world_command_codec.h)

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "charts.h"
#include "colony_record.h"
#include "encoding/compact_codec.h"
#include "replay_log.h"
#include "world_command_codec.h"

namespace velmora::app {

// The lists a running session keeps within a bound, whose longer saved count a load refuses as
// soon as it is read, before any element is built: the forms of a chart's five lists and of the
// replay log's commands. Each tells the bound and the text the load refuses a longer count with,
// the cause its user reads rather than the field that held it.
struct ChartListOf {
  ChartList list;
};
struct LoggedCommands {};

inline size_t list_bound(ChartListOf form) { return chart_list_bound(form.list); }
inline size_t list_bound(LoggedCommands) { return REPLAY_COMMANDS_MAX; }
inline std::string count_refusal(ChartListOf form, uint64_t count) {
  return chart_count_refusal(form.list, count);
}
inline std::string count_refusal(LoggedCommands, uint64_t) {
  return replay_invalid_message(ReplayError{ReplayError::TooManyCommands{}});
}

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
struct CompactFormCodec<app::ChartRing, app::ChartListOf> {
  static void write(CompactWriter& w, const app::ChartRing& ring, app::ChartListOf) {
    w.write_length(ring.size());
    for (size_t i = 0; i < ring.size(); ++i) compact_write(w, ring[i]);
  }
  // No ring is saved with more samples than it keeps: a longer count is refused as it is read,
  // before any sample is built.
  static void read(CompactReader& r, app::ChartRing& ring, app::ChartListOf form) {
    std::vector<app::ChartSample> samples;
    compact_read(r, samples, form);
    ring = app::ChartRing(app::list_bound(form), std::move(samples));
  }
};

// A pending roll-up holds fewer than a roll-up's worth between pushes.
template <>
struct CompactFormCodec<std::vector<app::ChartSample>, app::ChartListOf> {
  static void write(CompactWriter& w, const std::vector<app::ChartSample>& samples,
                    app::ChartListOf) {
    compact_write(w, samples);
  }
  static void read(CompactReader& r, std::vector<app::ChartSample>& samples,
                   app::ChartListOf form) {
    compact_read(r, samples, CountAtMost{app::list_bound(form)});
  }
};

template <>
struct CompactFormSkip<std::vector<app::ChartSample>, app::ChartListOf> {
  static void skip(CompactReader& r, std::vector<app::ChartSample>& scratch,
                   app::ChartListOf form) {
    CompactFormSkip<std::vector<app::ChartSample>, CountAtMost>::skip(
        r, scratch, CountAtMost{app::list_bound(form)});
  }
};

template <>
struct CompactFields<app::Charts> {
  template <class V>
  static void visit(V& v, app::Charts& c) {
    v(c.hours, app::ChartListOf{app::ChartList::Hours});
    v(c.days, app::ChartListOf{app::ChartList::Days});
    v(c.months, app::ChartListOf{app::ChartList::Months});
    v(c.pending_days, app::ChartListOf{app::ChartList::PendingDays});
    v(c.pending_months, app::ChartListOf{app::ChartList::PendingMonths});
  }
};

// The log never holds more than REPLAY_COMMANDS_MAX; a longer saved count is refused before any
// command is built.
template <>
struct CompactFormCodec<std::vector<records::QueuedWorldCommand>, app::LoggedCommands> {
  static void write(CompactWriter& w, const std::vector<records::QueuedWorldCommand>& commands,
                    app::LoggedCommands) {
    compact_write(w, commands);
  }
  static void read(CompactReader& r, std::vector<records::QueuedWorldCommand>& commands,
                   app::LoggedCommands form) {
    compact_read(r, commands, CountAtMost{app::list_bound(form)});
  }
};

template <>
struct CompactFormSkip<std::vector<records::QueuedWorldCommand>, app::LoggedCommands> {
  static void skip(CompactReader& r, std::vector<records::QueuedWorldCommand>& scratch,
                   app::LoggedCommands form) {
    CompactFormSkip<std::vector<records::QueuedWorldCommand>, CountAtMost>::skip(
        r, scratch, CountAtMost{app::list_bound(form)});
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
    v(log.commands, app::LoggedCommands{});
  }
};

}  // namespace velmora::sim
