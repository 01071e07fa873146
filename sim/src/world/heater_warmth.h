#pragma once
// The warmth a colony's heaters give each tile, kept with the tick's scratch so that a temperature
// query costs one look-up rather than a walk over every heater.
//
// Invariants the look-up leans on:
// - A heater warms each tile of the 11 x 11 square around it by 3 degrees, and a tile's warmth is
//   those shares summed as 32-bit floats in heater order. Every share is the same, so the sum
//   depends only on how many heaters reach the tile: 3.0f * n exactly while 3n stays below 2^24,
//   and past that the repeated sum itself, worked out once per count.
// - A table is built from a colony's heaters' tiles in list order and kept with a copy of them
//   and of the upgrade list they were gathered from, one table per colony. A sync whose list
//   equals that copy uses the table as it is; otherwise it gathers the heaters again and rebuilds
//   the table only when they differ. A colony with upgrades but no heater keeps a table without
//   tiles, so that its list is not gathered again either. So the scratch may pass between the
//   colonies of a site, as a site's tick and a catch-up pass it hour after hour, without a colony's
//   table being built again for each turn, and a list changed anywhere is never read stale.
// - Only tiles of the grid are tabled; a query off the grid sums over the heaters as the plain
//   rule does.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/tiles.h"
#include "world/colony_fields.h"

namespace velmora::sim {

// Whether a heater at (hx, hy) warms the tile (x, row).
constexpr bool heater_reaches(uint16_t hx, uint16_t hy, uint16_t x, uint16_t row) {
  const int dy = int{row} - int{hy};
  const int dx = int{x} - int{hx};
  return dy < 6 && dy > -6 && dx < 6 && dx > -6;
}

// The heaters' share of a tile's temperature, summed in heater order as the rule sums it.
float heaters_warmth(std::span<const TilePos> heaters, uint16_t x, uint16_t row);

class HeaterWarmth {
 public:
  // Brings the colony's table up to date with the heaters among `upgrades`, in list order, and
  // makes it the one read until the next sync.
  void sync(uint32_t colony_id, std::span<const PlacedUpgrade> upgrades);
  // The same for a caller that knows the colony's upgrades are the list of its last sync: the
  // table kept for the colony is read as it is, without comparing the list.
  void sync_unchanged(uint32_t colony_id, std::span<const PlacedUpgrade> upgrades);
  // The heaters' share of the temperature at (x, row), as heaters_warmth over tiles() gives it.
  float at(uint16_t x, uint16_t row) const {
    if (current_ == nullptr) return 0.0f;
    if (x >= MAP_WIDTH || row >= MAP_HEIGHT) return heaters_warmth(current_->tiles, x, row);
    return current_->warmth[tile_index(x, row)];
  }
  bool empty() const { return current_ == nullptr; }
  // The heaters' tiles in list order.
  std::span<const TilePos> tiles() const {
    return current_ == nullptr ? std::span<const TilePos>() : current_->tiles;
  }

  HeaterWarmth() = default;
  // A copy reads its own tables; what is moved from reads as if it had no heaters.
  HeaterWarmth(const HeaterWarmth& other);
  HeaterWarmth& operator=(const HeaterWarmth& other);
  HeaterWarmth(HeaterWarmth&& other) noexcept;
  HeaterWarmth& operator=(HeaterWarmth&& other) noexcept;
  ~HeaterWarmth() = default;

 private:
  struct Table {
    uint32_t colony_id = 0;
    uint64_t last_used = 0;
    std::vector<PlacedUpgrade> upgrades;  // the list the tiles were gathered from
    std::vector<TilePos> tiles;           // empty when the upgrades hold no heater
    std::vector<float> warmth;            // one cell per grid tile
  };
  // Tables are kept for this many colonies, more than a site holds; past it the one synced
  // longest ago goes.
  static constexpr size_t TABLES_KEPT = 8;

  static void rebuild(Table& table);
  // The colony's table, or tables_.end().
  std::vector<std::unique_ptr<Table>>::iterator table_of(uint32_t colony_id);
  void read_table(Table& table) {
    table.last_used = syncs_;
    current_ = table.tiles.empty() ? nullptr : &table;
  }

  // Node-based, so a table stays where it is while others come and go.
  std::vector<std::unique_ptr<Table>> tables_;
  const Table* current_ = nullptr;  // the last synced colony's, or none
  uint64_t syncs_ = 0;
  std::vector<TilePos> gathered_;  // the next sync's gathering, kept for its room
};

}  // namespace velmora::sim
