/*
 * Adds predators and removes them by moving the last one into the hole, so a row index is no
 * lasting name.
 */
#include "stores/predator_store.h"

#include <cassert>

namespace velmora::sim {

uint32_t PredatorStore::add(uint16_t x, uint16_t y, PredatorKind kind_value) {
  const uint32_t new_id = take_next_id(next_id);
  VELMORA_PREDATOR_COLUMNS(VELMORA_COLUMN_PUSH)
  return new_id;
}

void PredatorStore::remove(size_t row) {
  assert(row < size());
  if (row >= size()) return;
  VELMORA_PREDATOR_COLUMNS(VELMORA_COLUMN_SWAP_REMOVE)
}

}  // namespace velmora::sim
