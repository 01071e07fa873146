#include "stores/predator_store.h"

#include <cassert>

namespace velmora::sim {

uint32_t PredatorStore::add(uint16_t x, uint16_t y, PredatorKind kind_value) {
  const uint32_t new_id = take_next_id(next_id);
  id.push_back(new_id);
  tile.push_back({x, y});
  age.push_back(0);
  hp.push_back(initial_predator_hp(kind_value));
  kind.push_back(kind_value);
  return new_id;
}

void PredatorStore::remove(size_t row) {
  assert(row < size());
  if (row >= size()) return;
  VELMORA_PREDATOR_COLUMNS(VELMORA_COLUMN_SWAP_REMOVE)
}

bool PredatorStore::has_equal_columns() const {
  const size_t n = size();
  bool equal = true;
  VELMORA_PREDATOR_COLUMNS(VELMORA_COLUMN_SIZE_IS_N)
  return equal;
}

void PredatorStore::clear() { VELMORA_PREDATOR_COLUMNS(VELMORA_COLUMN_CLEAR) }

}  // namespace velmora::sim
