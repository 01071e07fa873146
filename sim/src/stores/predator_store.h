#pragma once
// The predators of a shared site, as a column store.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/column_store.h"
#include "core/enums.h"
#include "core/tiles.h"

namespace velmora::sim {

// Every predator column in store order: type, name, value of a new row (an expression over the
// arguments of add and the new id). The digest and the codecs keep their own explicit orders.
#define VELMORA_PREDATOR_COLUMNS(X)                \
  X(uint32_t, id, new_id)                          \
  X(TilePos, tile, (TilePos{x, y}))                \
  X(uint32_t, age, 0)                              \
  X(uint32_t, hp, initial_predator_hp(kind_value)) \
  X(PredatorKind, kind, kind_value)

// Hit points of a new predator: a wolf spider takes five hits, the others four.
constexpr uint32_t initial_predator_hp(PredatorKind kind) {
  return kind == PredatorKind::WolfSpider ? 5 : 4;
}

class PredatorStore {
 public:
  VELMORA_COLUMN_STORE_MEMBERS(VELMORA_PREDATOR_COLUMNS)
  uint32_t next_id = 0;

  // The number of predators: the length of the tile column.
  size_t size() const { return tile.size(); }
  bool empty() const { return tile.empty(); }

  // Appends a new predator and returns its id.
  uint32_t add(uint16_t x, uint16_t y, PredatorKind kind_value);
  // Swap-removes the row; a row past the end does nothing.
  void remove(size_t row);
};

}  // namespace velmora::sim
