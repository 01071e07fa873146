#pragma once
// The predators of a shared site, as a column store.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/column_store.h"
#include "core/enums.h"
#include "core/tiles.h"

namespace velmora::sim {

#define VELMORA_PREDATOR_COLUMNS(X) \
  X(uint32_t, id)                   \
  X(TilePos, tile)                  \
  X(uint32_t, age)                  \
  X(uint32_t, hp)                   \
  X(PredatorKind, kind)

// Hit points of a new predator: a wolf spider takes five hits, the others four.
constexpr uint32_t initial_predator_hp(PredatorKind kind) {
  return kind == PredatorKind::WolfSpider ? 5 : 4;
}

class PredatorStore {
 public:
  VELMORA_PREDATOR_COLUMNS(VELMORA_COLUMN_DECLARE)
  uint32_t next_id = 0;

  // The number of predators: the length of the tile column.
  size_t size() const { return tile.size(); }
  bool empty() const { return tile.empty(); }

  // Appends a new predator and returns its id.
  uint32_t add(uint16_t x, uint16_t y, PredatorKind kind_value);
  // Swap-removes the row; a row past the end does nothing.
  void remove(size_t row);
  bool has_equal_columns() const;
  void clear();
};

}  // namespace velmora::sim
