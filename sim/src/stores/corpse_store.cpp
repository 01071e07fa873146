#include "stores/corpse_store.h"

namespace velmora::sim {

void CorpseStore::add(uint16_t x, uint16_t y, std::optional<uint32_t> origin_colony) {
  sync_columns();
  id.push_back(take_next_id(next_id));
  tile.push_back({x, y});
  age.push_back(0);
  deposited.push_back(0);
  carried.push_back(0);
  origin.push_back(origin_colony);
}

void CorpseStore::sync_columns() {
  const size_t n = tile.size();
  if (id.size() != n) {
    renumber_ids(id, n);
    next_id = static_cast<uint32_t>(n);
  }
  origin.resize(n, std::nullopt);
  carried.resize(n, 0);
}

bool CorpseStore::has_ripe_corpse() const {
  for (size_t r = 0; r < age.size(); ++r) {
    if (age[r] < RIPE_CORPSE_AGE_TICKS) continue;
    // A corpse with no deposited entry is not known to be waiting; one with no carried entry is
    // not being carried.
    if (r >= deposited.size() || deposited[r] != 0) continue;
    if (r < carried.size() && carried[r] == 1) continue;
    return true;
  }
  return false;
}

bool CorpseStore::has_equal_columns() const {
  const size_t n = size();
  bool equal = true;
  VELMORA_CORPSE_COLUMNS(VELMORA_COLUMN_SIZE_IS_N)
  return equal;
}

void CorpseStore::clear() { VELMORA_CORPSE_COLUMNS(VELMORA_COLUMN_CLEAR) }

}  // namespace velmora::sim
