#include "stores/food_store.h"

#include <algorithm>
#include <cassert>

namespace velmora::sim {

uint32_t FoodStore::add(uint16_t x, uint16_t y, ItemKind kind_value) {
  sync_columns();
  const uint32_t new_id = take_next_id(next_id);
  id.push_back(new_id);
  tile.push_back({x, y});
  kind.push_back(kind_value);
  units.push_back(initial_food_units(kind_value));
  claimant.push_back(std::nullopt);
  return new_id;
}

uint16_t FoodStore::take_units(size_t row, uint16_t want) {
  sync_columns();
  assert(row < size());
  if (row >= size() || row >= units.size() || row >= kind.size()) return 0;
  const uint16_t had = units[row];
  const uint16_t taken = std::min(had, want);
  units[row] = static_cast<uint16_t>(had - taken);
  if (had <= want && kind[row] != ItemKind::Honeydew) {
    VELMORA_FOOD_COLUMNS(VELMORA_COLUMN_SWAP_REMOVE)
  }
  return taken;
}

void FoodStore::sync_columns() {
  const size_t n = tile.size();
  if (id.size() != n) {
    renumber_ids(id, n);
    next_id = static_cast<uint32_t>(n);
  }
  claimant.resize(n, std::nullopt);
}

bool FoodStore::has_equal_columns() const {
  const size_t n = size();
  bool equal = true;
  VELMORA_FOOD_COLUMNS(VELMORA_COLUMN_SIZE_IS_N)
  return equal;
}

void FoodStore::clear() { VELMORA_FOOD_COLUMNS(VELMORA_COLUMN_CLEAR) }

}  // namespace velmora::sim
