#pragma once
// The corpses of a shared site, as a column store.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/column_store.h"
#include "core/tiles.h"

namespace velmora::sim {

// Corpses this old start to matter to the colony's hygiene.
inline constexpr uint32_t RIPE_CORPSE_AGE_TICKS = 2400;

#define VELMORA_CORPSE_COLUMNS(X) \
  X(uint32_t, id)                 \
  X(TilePos, tile)                \
  X(uint32_t, age)                \
  X(uint8_t, deposited)           \
  X(uint8_t, carried)             \
  X(std::optional<uint32_t>, origin)

class CorpseStore {
 public:
  VELMORA_CORPSE_COLUMNS(VELMORA_COLUMN_DECLARE)
  uint32_t next_id = 0;

  // The number of corpses: the length of the tile column.
  size_t size() const { return tile.size(); }
  bool empty() const { return tile.empty(); }

  // Repairs the columns, then appends a fresh corpse; the origin is the dead ant's colony, none
  // for a dead predator.
  void add(uint16_t x, uint16_t y, std::optional<uint32_t> origin_colony);
  // Renumbers an id column whose length differs from the tile column, and brings the origin and
  // carried columns to the tile column's length.
  void sync_columns();
  // Some corpse is at least RIPE_CORPSE_AGE_TICKS old, not yet dealt with, and not carried.
  bool has_ripe_corpse() const;
  bool has_equal_columns() const;
  void clear();
};

}  // namespace velmora::sim
