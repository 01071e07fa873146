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

// Every corpse column in store order: type, name, value of a new row (an expression over the
// arguments of add and the new id). The digest and the codecs keep their own explicit orders.
#define VELMORA_CORPSE_COLUMNS(X)   \
  X(uint32_t, id, new_id)           \
  X(TilePos, tile, (TilePos{x, y})) \
  X(uint32_t, age, 0)               \
  X(uint8_t, deposited, 0)          \
  X(uint8_t, carried, 0)            \
  X(std::optional<uint32_t>, origin, origin_colony)

class CorpseStore {
 public:
  VELMORA_COLUMN_STORE_MEMBERS(VELMORA_CORPSE_COLUMNS)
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
};

}  // namespace velmora::sim
