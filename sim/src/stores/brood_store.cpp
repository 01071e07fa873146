#include "stores/brood_store.h"

#include <cassert>

namespace velmora::sim {

void BroodStore::add(uint16_t x, uint16_t y, bool alate_flag, bool male, float boldness_value,
                     int32_t lineage_value, uint32_t colony_id) {
  sync_columns();
  id.push_back(take_next_id(next_id));
  tile.push_back({x, y});
  stage.push_back(BroodStage::Egg);
  development.push_back(0);
  fed.push_back(0);
  condition.push_back(1.0f);
  care_debt.push_back(0);
  alate.push_back(alate_flag ? 1 : 0);
  caste.push_back(male && alate_flag ? 1 : 0);
  boldness.push_back(fclamp(boldness_value, 0.0f, 1.0f));
  lineage.push_back(lineage_value);
  colony.push_back(colony_id);
}

void BroodStore::remove(size_t row) {
  assert(row < size());
  if (row >= size()) return;
  VELMORA_BROOD_COLUMNS(VELMORA_COLUMN_SWAP_REMOVE)
}

void BroodStore::sync_columns() {
  const size_t n = tile.size();
  if (id.size() != n) {
    renumber_ids(id, n);
    next_id = static_cast<uint32_t>(n);
  }
  // Brood from before colonies shared a site belongs to colony 1.
  condition.resize(n, 1.0f);
  care_debt.resize(n, 0);
  colony.resize(n, 1);
}

bool BroodStore::has_equal_columns() const {
  const size_t n = size();
  bool equal = true;
  VELMORA_BROOD_COLUMNS(VELMORA_COLUMN_SIZE_IS_N)
  return equal;
}

void BroodStore::clear() { VELMORA_BROOD_COLUMNS(VELMORA_COLUMN_CLEAR) }

}  // namespace velmora::sim
