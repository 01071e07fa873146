#pragma once
// What the tables of open addressing with linear probing share: closing the hole a removal
// leaves, so that no tombstones build up and a lookup never scans further than the keys that
// share its run.

#include <cstddef>
#include <vector>

namespace velmora::causality {

// Closes the hole a removal left at slot `hole` of `slots` (a power of two of them, `mask` one
// less): a key further along the run moves into the hole unless its home lies cyclically after
// the hole and at or before the key itself, since a lookup of it starts past the hole. Returns
// the slot left empty at the end, for the caller to mark so.
template <typename Slot, typename Used, typename HomeOf>
size_t close_probe_hole(std::vector<Slot>& slots, size_t mask, size_t hole, const Used& used,
                        const HomeOf& home_of) {
  for (size_t next = (hole + 1) & mask; used(slots[next]); next = (next + 1) & mask) {
    const size_t home = home_of(slots[next]);
    const bool stays = hole <= next ? hole < home && home <= next : hole < home || home <= next;
    if (stays) continue;
    slots[hole] = slots[next];
    hole = next;
  }
  return hole;
}

}  // namespace velmora::causality
