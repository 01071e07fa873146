#pragma once
// The colony's log of world events: what happened, when, where and to whom. Readers outside the
// simulation (causal history, the terminal's log, the frame's event texts) consume it; the
// simulation itself only reads back the last sequence number.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "capped_list.h"
#include "core/enums.h"
#include "stores/ant_store.h"

namespace velmora::sim {

// The log keeps the newest this many events.
inline constexpr size_t EVENT_LOG_CAPACITY = 512;
// `predator_kind` and `ant_role` when the event names no predator or no ant.
inline constexpr uint8_t NO_PREDATOR = 255;
inline constexpr uint8_t NO_ANT_ROLE = 255;

// Everything an event carries besides its sequence number, tick, kind and tile. A kind leaves
// the fields it does not use as they are here: options absent, no predator, no ant, zero
// amounts, cause None.
struct EventPayload {
  std::optional<uint32_t> colony;  // the colony the event is reported for
  std::optional<uint32_t> item;    // a food item id
  uint32_t predator_id = 0;        // meaningful only with a predator kind
  uint8_t predator_kind = NO_PREDATOR;
  AntHandle ant;            // meaningful only with an ant role
  uint32_t ant_colony = 0;  // that ant's colony id
  uint8_t ant_role = NO_ANT_ROLE;
  uint32_t value = 0;
  uint32_t value2 = 0;
  std::array<uint32_t, 4> extra{};
  DeathCause cause = DeathCause::None;

  friend bool operator==(const EventPayload&, const EventPayload&) = default;
};

struct WorldEvent : EventPayload {
  uint64_t seq = 0;   // strictly increasing within the log
  uint64_t tick = 0;  // site tick at which it was logged
  WorldEventKind kind = WorldEventKind::FirstEgg;
  uint16_t x = 0;
  uint16_t y = 0;

  friend bool operator==(const WorldEvent&, const WorldEvent&) = default;
};

// Oldest first; an append past the capacity drops the oldest without moving the rest.
using EventLog = CappedList<WorldEvent, EVENT_LOG_CAPACITY>;

// The sequence number the next event pushed at `tick` gets: above every number already in the
// log and at least tick * 65,536 + 1, so numbers order events across ticks and, within a tick,
// count them. Ticks from 2^48 on, where tick * 65,536 no longer fits, sit at the top.
uint64_t next_event_seq(const EventLog& log, uint64_t tick);

// Appends an event by the sequence rule and drops the oldest once the log passes its capacity.
void push_event(EventLog& log, uint64_t tick, WorldEventKind kind, uint16_t x, uint16_t y,
                const EventPayload& payload = {});

// A milestone reached: its tile, the observation points it awards and its kind.
struct Milestone {
  uint16_t x = 0;
  uint16_t y = 0;
  uint32_t award = 0;
  WorldEventKind kind = WorldEventKind::FirstEgg;
};

// Adds the award to `points` (saturating) when the colony earns points, then logs the milestone
// with an empty payload.
void push_milestone_event(EventLog& log, uint32_t& points, uint8_t earns_points, uint64_t tick,
                          const Milestone& milestone);

}  // namespace velmora::sim
