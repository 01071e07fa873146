#include "stores/corpse_store.h"

namespace velmora::sim {

void CorpseStore::add(uint16_t x, uint16_t y, std::optional<uint32_t> origin_colony) {
  sync_columns();
  const uint32_t new_id = take_next_id(next_id);
  VELMORA_CORPSE_COLUMNS(VELMORA_COLUMN_PUSH)
}

void CorpseStore::sync_columns() {
  const size_t n = tile.size();
  repair_id_column(id, next_id, n);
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

}  // namespace velmora::sim
