/*
 * Adds food items and takes units from them, levelling the columns first so that one row index
 * names the same item throughout.
 */
#include "stores/food_store.h"

#include <algorithm>
#include <cassert>

namespace velmora::sim {

uint32_t FoodStore::add(uint16_t x, uint16_t y, ItemKind kind_value) {
  sync_columns();
  const uint32_t new_id = take_next_id(next_id);
  VELMORA_FOOD_COLUMNS(VELMORA_COLUMN_PUSH)
  return new_id;
}

uint16_t FoodStore::take_units(size_t row, uint16_t want) {
  sync_columns();
  assert(row < size());
  if (row >= size() || row >= units.size() || row >= kind.size()) return 0;
  const uint16_t had = units[row];
  const uint16_t taken = std::min(had, want);
  units[row] = static_cast<uint16_t>(had - taken);
  // With 10 seed units left and 15 wanted, 10 are taken and the last item fills this row, so a row
  // index held across the call may go stale.
  if (had <= want && kind[row] != ItemKind::Honeydew) {
    VELMORA_FOOD_COLUMNS(VELMORA_COLUMN_SWAP_REMOVE)
  }
  return taken;
}

void FoodStore::sync_columns() {
  const size_t n = tile.size();
  repair_id_column(id, next_id, n);
  claimant.resize(n, std::nullopt);
}

}  // namespace velmora::sim
