#pragma once
// The eggs, larvae and pupae of one colony world, as a column store.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/column_store.h"
#include "core/enums.h"
#include "core/tiles.h"

namespace velmora::sim {

// Brood items one tile keeps where room can be found elsewhere: the crowding pass moves the
// surplus, and a rescue from a flooded tile adds to no tile that holds this many.
inline constexpr uint32_t BROOD_PER_TILE = 8;

// Every brood column in store order: type, name, value of a new row (an expression over the
// arguments of add and the new id). The digest and the codecs keep their own explicit orders.
#define VELMORA_BROOD_COLUMNS(X)                         \
  X(uint32_t, id, new_id)                                \
  X(TilePos, tile, (TilePos{x, y}))                      \
  X(BroodStage, stage, BroodStage::Egg)                  \
  X(uint32_t, development, 0)                            \
  X(uint8_t, fed, 0)                                     \
  X(float, condition, 1.0f)                              \
  X(uint32_t, care_debt, 0)                              \
  X(uint8_t, alate, alate_flag ? 1 : 0)                  \
  X(uint8_t, caste, male&& alate_flag ? 1 : 0)           \
  X(float, boldness, fclamp(boldness_value, 0.0f, 1.0f)) \
  X(int32_t, lineage, lineage_value)                     \
  X(uint32_t, colony, colony_id)

class BroodStore {
 public:
  VELMORA_COLUMN_STORE_MEMBERS(VELMORA_BROOD_COLUMNS)
  uint32_t next_id = 0;

  // The number of brood items: the length of the tile column.
  size_t size() const { return tile.size(); }
  bool empty() const { return tile.empty(); }

  // Repairs the columns, then appends an egg. Its caste is 1 only for male reproductive brood.
  void add(uint16_t x, uint16_t y, bool alate_flag, bool male, float boldness_value,
           int32_t lineage_value, uint32_t colony_id);
  // Swap-removes the row; a row past the end does nothing.
  void remove(size_t row);
  // Renumbers an id column whose length differs from the tile column, and brings the late
  // columns (condition, care debt, colony) to the tile column's length.
  void sync_columns();
};

}  // namespace velmora::sim
