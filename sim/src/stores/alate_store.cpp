#include "stores/alate_store.h"

namespace velmora::sim {

void AlateStore::add(float x, float y, AlateCaste caste_value, float boldness_value,
                     int32_t lineage_value) {
  uint32_t new_id;
  if (id.size() != position.size()) {
    // Unlike the other stores' repair, the counter lands one past the new alate's id.
    const size_t n = position.size();
    renumber_ids(id, n);
    new_id = static_cast<uint32_t>(n);
    next_id = sat_inc(new_id);
  } else {
    new_id = take_next_id(next_id);
  }
  id.push_back(new_id);
  position.push_back({x, y});
  caste.push_back(caste_value);
  boldness.push_back(fclamp(boldness_value, 0.0f, 1.0f));
  lineage.push_back(lineage_value);
}

std::optional<TakenQueen> AlateStore::take_queen(uint32_t alate_id) {
  size_t row = 0;
  while (row < id.size() && id[row] != alate_id) ++row;
  if (row == id.size()) return std::nullopt;
  if (row >= caste.size() || caste[row] != AlateCaste::Queen) return std::nullopt;
  if (row >= boldness.size() || row >= lineage.size()) return std::nullopt;
  const TakenQueen taken{id[row], boldness[row], lineage[row]};
  VELMORA_ALATE_COLUMNS(VELMORA_COLUMN_SWAP_REMOVE)
  return taken;
}

bool AlateStore::has_equal_columns() const {
  const size_t n = size();
  bool equal = true;
  VELMORA_ALATE_COLUMNS(VELMORA_COLUMN_SIZE_IS_N)
  return equal;
}

void AlateStore::clear() { VELMORA_ALATE_COLUMNS(VELMORA_COLUMN_CLEAR) }

}  // namespace velmora::sim
