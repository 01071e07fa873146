#include "stores/ant_store.h"

namespace velmora::sim {

AntHandle AntStore::spawn(float x, float y, AntRole role_value, BehaviourState state,
                          uint8_t crop_value, uint32_t lifespan_ticks, AntTraits traits) {
  const uint32_t new_id = next_id;
  next_id = next_ant_id(next_id);
  const AntHandle h{static_cast<uint32_t>(size()), new_id};
  const AntSpawn s{{x, y}, role_value, state, crop_value, lifespan_ticks, traits, h};
  VELMORA_ANT_COLUMNS(VELMORA_COLUMN_PUSH)
  return s.handle;
}

void AntStore::despawn(AntHandle h) {
  if (!is_live(h)) return;
  const size_t row = h.row;
  VELMORA_ANT_COLUMNS(VELMORA_COLUMN_SWAP_REMOVE)
  // The moved ant keeps its id; its own handle follows it to the new row.
  if (row < id.size() && row < handle.size()) handle[row] = AntHandle{h.row, id[row]};
}

void AntStore::pad_late_columns() {
  const size_t n = size();
  trail_deposits.resize(n, 0);
  alarm_deposits.resize(n, 0);
  predator_assists.resize(n, 0);
}

void AntStore::reserve(size_t n) {
#define VELMORA_RESERVE(type, name, init) name.reserve(n);
  VELMORA_ANT_COLUMNS(VELMORA_RESERVE)
#undef VELMORA_RESERVE
}

void record_recent_event(AntStore& ants, size_t row, RecentEventKind kind, uint64_t site_tick) {
  // A loaded ring may name any slot byte; only the low two bits choose the slot.
  uint8_t& next = ants.recent_events_next[row];
  const uint8_t slot = next % 4;
  ants.recent_events[row][slot] = RecentEvent{kind, static_cast<uint32_t>(site_tick)};
  next = static_cast<uint8_t>((slot + 1) % 4);
}

}  // namespace velmora::sim
