/*
 * Adds and removes alates across all the parallel columns together, so that one row index keeps
 * meaning the same alate in each.
 */
#include "stores/alate_store.h"

namespace velmora::sim {

void AlateStore::add(float x, float y, AlateCaste caste_value, float boldness_value,
                     int32_t lineage_value) {
  repair_id_column(id, next_id, position.size());
  const uint32_t new_id = take_next_id(next_id);
  VELMORA_ALATE_COLUMNS(VELMORA_COLUMN_PUSH)
}

std::optional<TakenQueen> AlateStore::take_queen(uint32_t alate_id) {
  size_t row = 0;
  while (row < id.size() && id[row] != alate_id) ++row;
  if (row == id.size()) return std::nullopt;
  if (row >= caste.size() || caste[row] != AlateCaste::Queen) return std::nullopt;
  // A queen lacking either cell is refused before any column is touched, so a failed take leaves
  // the store whole.
  if (row >= boldness.size() || row >= lineage.size()) return std::nullopt;
  const TakenQueen taken{id[row], boldness[row], lineage[row]};
  VELMORA_ALATE_COLUMNS(VELMORA_COLUMN_SWAP_REMOVE)
  return taken;
}

}  // namespace velmora::sim
