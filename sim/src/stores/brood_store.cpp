/*
 * Appends, swap-removes and repairs brood rows; an append levels the columns first, because one
 * row index must name the same item in each of them.
 */
#include "stores/brood_store.h"

#include <cassert>

namespace velmora::sim {

void BroodStore::add(uint16_t x, uint16_t y, bool alate_flag, bool male, float boldness_value,
                     int32_t lineage_value, uint32_t colony_id) {
  sync_columns();
  const uint32_t new_id = take_next_id(next_id);
  VELMORA_BROOD_COLUMNS(VELMORA_COLUMN_PUSH)
}

void BroodStore::remove(size_t row) {
  assert(row < size());
  // With NDEBUG the assert above compiles to nothing, and this check alone stops a bad row.
  if (row >= size()) return;
  VELMORA_BROOD_COLUMNS(VELMORA_COLUMN_SWAP_REMOVE)
}

void BroodStore::sync_columns() {
  const size_t n = tile.size();
  repair_id_column(id, next_id, n);
  // Brood from before colonies shared a site belongs to colony 1.
  condition.resize(n, 1.0f);
  care_debt.resize(n, 0);
  colony.resize(n, 1);
}

}  // namespace velmora::sim
