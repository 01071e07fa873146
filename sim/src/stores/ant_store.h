#pragma once
// The ants of one colony world as a column store: one vector per attribute, one row per ant.
// Rows move when an ant is removed (the last row fills the hole); ids never change, so holders
// of an AntHandle check it is still live before acting on it.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/column_store.h"
#include "core/enums.h"
#include "core/tiles.h"

namespace velmora::sim {

// A row and the id that row held when the handle was taken.
struct AntHandle {
  uint32_t row = 0;
  uint32_t id = 0;
  friend constexpr bool operator==(const AntHandle&, const AntHandle&) = default;
};

// The ant's last step, one tile unit per axis at most.
struct Heading {
  int8_t dx = 0;
  int8_t dy = 0;
  friend constexpr bool operator==(const Heading&, const Heading&) = default;
};

// What an ant's ring of recent events notes: an exposure to infection, falling ill, recovering,
// and being moved to nursing by the labour allocation. Saved as the byte.
enum class RecentEventKind : uint8_t { Exposure = 0, Impaired = 1, Recovered = 2, Reassigned = 3 };

// One entry of an ant's ring of recent events.
struct RecentEvent {
  RecentEventKind kind = RecentEventKind::Exposure;
  uint32_t tick = 0;
  friend constexpr bool operator==(const RecentEvent&, const RecentEvent&) = default;
};
using RecentEvents = std::array<RecentEvent, 4>;

// What an ant inherits from its brood or its founding.
struct AntTraits {
  float boldness = 0.0f;
  int32_t lineage = 0;
  uint32_t colony = 0;
};

// The values a spawn is given, for the new-row expressions of the column list.
struct AntSpawn {
  Vec2f position;
  AntRole role;
  BehaviourState state;
  uint8_t crop;
  uint32_t lifespan;
  AntTraits traits;
  AntHandle handle;
};

// Every ant column in store order: type, name, value of a new row (an expression over the
// spawn arguments s). The digest and the codecs keep their own explicit orders.
#define VELMORA_ANT_COLUMNS(X)                              \
  X(Vec2f, position, s.position)                            \
  X(Vec2f, previous_position, s.position)                   \
  X(uint64_t, distance_walked, 0)                           \
  X(float, distance_remainder, 0.0f)                        \
  X(uint64_t, food_delivered, 0)                            \
  X(uint64_t, soil_moved, 0)                                \
  X(uint64_t, brood_moved, 0)                               \
  X(uint64_t, corpses_removed, 0)                           \
  X(uint64_t, grooming_sessions, 0)                         \
  X(uint64_t, infections_caught, 0)                         \
  X(uint64_t, infections_survived, 0)                       \
  X(uint64_t, drinking_visits, 0)                           \
  X(uint32_t, age, 0)                                       \
  X(BehaviourState, behaviour_state, s.state)               \
  X(AntRole, role, s.role)                                  \
  X(uint8_t, crop, s.crop)                                  \
  X(AntHandle, handle, s.handle)                            \
  X(Heading, heading, Heading{})                            \
  X(uint32_t, id, s.handle.id)                              \
  X(std::optional<uint64_t>, carrying_brood, std::nullopt)  \
  X(std::optional<TilePos>, dig_target, std::nullopt)       \
  X(uint32_t, dig_countdown, 0)                             \
  X(uint32_t, lifespan, s.lifespan)                         \
  X(uint32_t, starving_ticks, 0)                            \
  X(std::optional<uint64_t>, carrying_corpse, std::nullopt) \
  X(std::optional<AntHandle>, groom_target, std::nullopt)   \
  X(uint32_t, groom_clock, 0)                               \
  X(float, boldness, fclamp(s.traits.boldness, 0.0f, 1.0f)) \
  X(int32_t, lineage, s.traits.lineage)                     \
  X(uint32_t, colony, s.traits.colony)                      \
  X(float, energy, 1.0f)                                    \
  X(float, health, 1.0f)                                    \
  X(float, immune_reserve, 1.0f)                            \
  X(uint32_t, infection_ticks, 0)                           \
  X(uint8_t, infected, 0)                                   \
  X(float, bioburden, 0.0f)                                 \
  X(uint32_t, rest_ticks, 0)                                \
  X(std::optional<TilePos>, food_memory, std::nullopt)      \
  X(uint32_t, food_memory_ticks, 0)                         \
  X(std::optional<TilePos>, water_memory, std::nullopt)     \
  X(uint32_t, water_memory_ticks, 0)                        \
  X(float, hydration, 1.0f)                                 \
  X(uint32_t, dehydrated_ticks, 0)                          \
  X(RecentEvents, recent_events, RecentEvents{})            \
  X(uint8_t, recent_events_next, 0)                         \
  X(uint64_t, trail_deposits, 0)                            \
  X(uint64_t, alarm_deposits, 0)                            \
  X(uint64_t, predator_assists, 0)

class AntStore {
 public:
  VELMORA_COLUMN_STORE_MEMBERS(VELMORA_ANT_COLUMNS)
  // The id the next spawn hands out. A founded colony starts it at 1 (the queen's id); it wraps
  // from 4,294,967,295 to 1 and never hands out 0 after that.
  uint32_t next_id = 0;

  // The number of ants: the length of the position column.
  size_t size() const { return position.size(); }
  bool empty() const { return position.empty(); }

  AntHandle spawn(float x, float y, AntRole role, BehaviourState state, uint8_t crop,
                  uint32_t lifespan, AntTraits traits);
  // The handle's row exists and still holds the handle's id.
  bool is_live(AntHandle h) const { return h.row < id.size() && id[h.row] == h.id; }
  // Removes the ant when the handle is live; the last ant moves into its row.
  void despawn(AntHandle h);
  // Brings the three lifetime deposit and assist columns, which older data lacks, to the row
  // count: zeros appended, surplus dropped.
  void pad_late_columns();
  void reserve(size_t n);
};

// Notes an event in the ant's ring: (kind, the site tick's low 32 bits) goes into the slot
// recent_events_next names, which then advances modulo 4, so the ring holds the newest four.
void record_recent_event(AntStore& ants, size_t row, RecentEventKind kind, uint64_t site_tick);

}  // namespace velmora::sim
