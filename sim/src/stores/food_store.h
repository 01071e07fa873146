#pragma once
// The surface food of a shared site, as a column store, and the order in which offline time
// eats it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/column_store.h"
#include "core/enums.h"
#include "core/tiles.h"

namespace velmora::sim {

// Every food column in store order: type, name, value of a new row (an expression over the
// arguments of add and the new id). The digest and the codecs keep their own explicit orders.
#define VELMORA_FOOD_COLUMNS(X)                      \
  X(uint32_t, id, new_id)                            \
  X(TilePos, tile, (TilePos{x, y}))                  \
  X(ItemKind, kind, kind_value)                      \
  X(uint16_t, units, initial_food_units(kind_value)) \
  X(std::optional<uint32_t>, claimant, std::nullopt)

// The units a new item of a food kind holds (0 for a kind that is not food).
constexpr uint16_t initial_food_units(ItemKind kind) {
  switch (kind) {
    case ItemKind::FoodSeed:
      return 10;
    case ItemKind::FoodInsect:
      return 40;
    case ItemKind::Honeydew:
      return 12;
    default:
      return 0;
  }
}

// How much a kind of food is wanted: with larvae waiting for protein insects come first,
// otherwise honeydew; seeds sit between. Higher is wanted more; 0 for a kind that is no food.
uint8_t kind_rank(ItemKind kind, bool protein_first);

// One item touched by FoodStore::consume.
struct ConsumptionRecord {
  uint32_t id;
  TilePos tile;
  uint16_t taken;
  uint16_t remaining;  // 0 when the item was removed
  friend constexpr bool operator==(const ConsumptionRecord&, const ConsumptionRecord&) = default;
};

class FoodStore {
 public:
  VELMORA_COLUMN_STORE_MEMBERS(VELMORA_FOOD_COLUMNS)
  uint32_t next_id = 0;

  // The number of items: the length of the tile column.
  size_t size() const { return tile.size(); }
  bool empty() const { return tile.empty(); }

  // Repairs the columns, then appends an item of a food kind with its initial units and no
  // claimant. Returns its id.
  uint32_t add(uint16_t x, uint16_t y, ItemKind kind_value);
  // Repairs the columns, then takes up to `want` units from the row and returns how many it
  // took. An emptied item is removed, except honeydew, which stays at 0 units. A row past the
  // end takes nothing.
  uint16_t take_units(size_t row, uint16_t want);
  // Eats up to `demand` units in kind order (insects first when protein_first, honeydew first
  // otherwise, seeds between; ties by ascending id) and reports every item it took from.
  std::vector<ConsumptionRecord> consume(uint32_t demand, bool protein_first);
  // Renumbers an id column whose length differs from the tile column, and brings the claimant
  // column to the tile column's length.
  void sync_columns();
};

}  // namespace velmora::sim
