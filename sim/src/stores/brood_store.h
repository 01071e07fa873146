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

#define VELMORA_BROOD_COLUMNS(X) \
  X(uint32_t, id)                \
  X(TilePos, tile)               \
  X(BroodStage, stage)           \
  X(uint32_t, development)       \
  X(uint8_t, fed)                \
  X(float, condition)            \
  X(uint32_t, care_debt)         \
  X(uint8_t, alate)              \
  X(uint8_t, caste)              \
  X(float, boldness)             \
  X(int32_t, lineage)            \
  X(uint32_t, colony)

class BroodStore {
 public:
  VELMORA_BROOD_COLUMNS(VELMORA_COLUMN_DECLARE)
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
  bool has_equal_columns() const;
  void clear();
};

}  // namespace velmora::sim
