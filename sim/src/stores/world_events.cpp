/*
 * Numbers events and appends them to the capped log; a milestone may also add points before it is
 * logged.
 */
#include "stores/world_events.h"

#include <algorithm>

#include "numeric.h"

namespace velmora::sim {

uint64_t next_event_seq(const EventLog& log, uint64_t tick) {
  constexpr uint64_t TICK_LIMIT = uint64_t{1} << 48;
  // At tick 3 the base is 196,608, so the first event gets 196,609; a second takes 196,610 from
  // the log's last number.
  uint64_t base = tick >= TICK_LIMIT ? UINT64_MAX : tick * 65'536;
  if (!log.empty()) base = std::max(base, log.back().seq);
  return sat_inc(base);
}

void push_event(EventLog& log, uint64_t tick, WorldEventKind kind, uint16_t x, uint16_t y,
                const EventPayload& payload) {
  WorldEvent e;
  // Assigns only the inherited payload part; the event's own fields are set below.
  static_cast<EventPayload&>(e) = payload;
  e.seq = next_event_seq(log, tick);
  e.tick = tick;
  e.kind = kind;
  e.x = x;
  e.y = y;
  log.push_capped(e);
}

void push_milestone_event(EventLog& log, uint32_t& points, uint8_t earns_points, uint64_t tick,
                          const Milestone& milestone) {
  if (earns_points != 0) points = sat_add(points, milestone.award);
  push_event(log, tick, milestone.kind, milestone.x, milestone.y);
}

}  // namespace velmora::sim
