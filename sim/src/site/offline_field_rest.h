#pragma once
// What a catch-up knows between its hours about the gas and organic-load grids. Through time away
// the ants stand still and no tile changes, and every cell of those grids moves by a rule of its
// own value, its tile, the ants standing on it and the items lying on it. So an hour that leaves
// a grid bit for bit as it was leaves it so again, and so does a row of it, until an ant or an
// item is added, removed or reordered; the catch-up says when that happens.

#include <cstdint>
#include <vector>

namespace velmora::sim {

struct OfflineFieldRest {
  // Whether the last hour left each grid unchanged; the next such hour is passed over whole.
  bool gases_still = false;
  bool organics_still = false;
  // Whether the rows below describe the ants and items as they stand.
  bool rows_current = false;
  // Per grid row: 1 where an ant stands (gases), or an item lies or a cleaning ant stands
  // (organics); and the same rows as ascending lists.
  std::vector<uint8_t> ant_row;
  std::vector<uint8_t> organic_row;
  std::vector<uint32_t> ant_rows;
  std::vector<uint32_t> organic_rows;
  // Per grid row, its place in `ant_rows`.
  std::vector<uint32_t> ant_row_slot;
  // The cells where ants stand, ascending; the ants of cell c (rows ascending) in `cell_ants`
  // from cell_start[c] to cell_start[c + 1]; per cell, 1 when the last hour left it unchanged.
  std::vector<uint32_t> ant_cells;
  std::vector<uint32_t> cell_start;
  std::vector<uint32_t> cell_ants;
  std::vector<uint8_t> cell_still;
  // Per grid cell: the ants counted on it, then the next free place for them in `cell_ants`.
  std::vector<uint32_t> cell_fill;
  // Per row without items or cleaning ants: 1 when the last decay changed no bit of it.
  std::vector<uint8_t> decay_still;
  // The rows listed above as they stood before the hour, for the comparison after it.
  std::vector<float> before;

  // Called when the site's ants or items changed since the last hour.
  void inputs_changed() {
    gases_still = false;
    organics_still = false;
    rows_current = false;
  }
};

}  // namespace velmora::sim
