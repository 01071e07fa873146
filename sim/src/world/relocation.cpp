// The player moving ants, alates, brood, food, corpses and predators. Every relocation checks
// the destination first, then the entity, then whether the tile has room, and changes nothing
// when it refuses.

#include <algorithm>
#include <span>

#include "world/world.h"

namespace velmora::sim {
namespace {

// How many of each kind a destination tile may already hold.
constexpr uint32_t ANTS_AND_ALATES_PER_TILE = 4;
constexpr uint32_t FOOD_PER_TILE = 3;

enum class Footing : uint8_t { Stand, Cling };

// The destination checks every relocation shares, in their order. Water is solid, so it fails
// the open test before any later check could single it out.
std::optional<RelocationError> check_destination(const World& w, uint16_t x, uint16_t y,
                                                 Footing footing, bool predator) {
  if (x >= w.map_width || y >= w.map_height) return RelocationError::OutsideWorld;
  if (!in_grid(x, y)) return RelocationError::NotOpenTile;
  if (!is_open(w.site.tiles[tile_index(x, y)])) return RelocationError::NotOpenTile;
  if (predator && y >= EXPOSED_ROWS) return RelocationError::PredatorNotExposed;
  const bool stands =
      footing == Footing::Stand ? is_standable(w.site, x, y) : is_clinging_standable(w.site, x, y);
  if (!stands) return RelocationError::NotOpenTile;
  return std::nullopt;
}

std::optional<size_t> find_id(std::span<const uint32_t> ids, uint32_t id) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end()) return std::nullopt;
  return static_cast<size_t>(it - ids.begin());
}

bool on_tile(Vec2f p, uint16_t x, uint16_t y) {
  const TilePos t = tile_of(p);
  return t.x == x && t.y == y;
}

// Entities at positions on the tile, leaving out the row `skip` (none when it is past the end).
uint32_t count_at(std::span<const Vec2f> positions, uint16_t x, uint16_t y, size_t skip) {
  uint32_t n = 0;
  for (size_t i = 0; i < positions.size(); ++i) n += i != skip && on_tile(positions[i], x, y);
  return n;
}
uint32_t count_at(std::span<const TilePos> tiles, uint16_t x, uint16_t y, size_t skip) {
  uint32_t n = 0;
  for (size_t i = 0; i < tiles.size(); ++i) n += i != skip && tiles[i] == TilePos{x, y};
  return n;
}

bool held_by_ant(std::span<const std::optional<uint64_t>> carried_rows, size_t row) {
  return std::any_of(carried_rows.begin(), carried_rows.end(),
                     [row](const std::optional<uint64_t>& r) { return r && *r == row; });
}

constexpr size_t NO_ROW = SIZE_MAX;

}  // namespace

Result<Unit, RelocationError> World::relocate_ant(AntHandle ant, uint16_t x, uint16_t y) {
  if (auto e = check_destination(*this, x, y, Footing::Stand, false)) return Fail{*e};
  if (!ants.is_live(ant)) return Fail{RelocationError::EntityGone};
  const size_t row = ant.row;
  const uint32_t crowd =
      count_at(ants.position, x, y, row) + count_at(alates.position, x, y, NO_ROW);
  if (crowd >= ANTS_AND_ALATES_PER_TILE) return Fail{RelocationError::AtCapacity};

  const bool is_queen = ants.is_live(queen) && queen.row == row;
  const Vec2f centre = tile_centre(x, y);
  if (!set_ant_position(row, centre.x, centre.y)) return Fail{RelocationError::NotOpenTile};
  // The nest entrance went with her, so the ways home lead to the new one.
  if (is_queen) refresh_navigation_grids();
  return Unit{};
}

Result<Unit, RelocationError> World::relocate_alate(uint32_t alate_id, uint16_t x, uint16_t y) {
  if (auto e = check_destination(*this, x, y, Footing::Stand, false)) return Fail{*e};
  const auto row = find_id(alates.id, alate_id);
  if (!row || *row >= alates.size()) return Fail{RelocationError::EntityGone};
  const uint32_t crowd =
      count_at(ants.position, x, y, NO_ROW) + count_at(alates.position, x, y, *row);
  if (crowd >= ANTS_AND_ALATES_PER_TILE) return Fail{RelocationError::AtCapacity};
  alates.position[*row] = tile_centre(x, y);
  return Unit{};
}

Result<Unit, RelocationError> World::relocate_brood(uint32_t brood_id, uint16_t x, uint16_t y) {
  if (auto e = check_destination(*this, x, y, Footing::Stand, false)) return Fail{*e};
  const auto row = find_id(brood.id, brood_id);
  if (!row || *row >= brood.size()) return Fail{RelocationError::EntityGone};
  if (held_by_ant(ants.carrying_brood, *row)) return Fail{RelocationError::Carried};
  if (count_at(brood.tile, x, y, *row) >= BROOD_PER_TILE) return Fail{RelocationError::AtCapacity};
  brood.tile[*row] = TilePos{x, y};
  return Unit{};
}

Result<Unit, RelocationError> World::relocate_food(uint32_t food_id, uint16_t x, uint16_t y) {
  if (auto e = check_destination(*this, x, y, Footing::Cling, false)) return Fail{*e};
  FoodStore& food = site.food;
  const auto row = find_id(food.id, food_id);
  if (!row || *row >= food.size()) return Fail{RelocationError::EntityGone};
  if (count_at(food.tile, x, y, *row) >= FOOD_PER_TILE) return Fail{RelocationError::AtCapacity};
  food.tile[*row] = TilePos{x, y};
  if (*row < food.claimant.size()) food.claimant[*row] = std::nullopt;
  return Unit{};
}

Result<Unit, RelocationError> World::relocate_corpse(uint32_t corpse_id, uint16_t x, uint16_t y) {
  if (auto e = check_destination(*this, x, y, Footing::Cling, false)) return Fail{*e};
  CorpseStore& corpses = site.corpses;
  const auto row = find_id(corpses.id, corpse_id);
  if (!row || *row >= corpses.size()) return Fail{RelocationError::EntityGone};
  // The flag covers the carriers of every colony on the site; this colony's own carriers are
  // asked directly, as the flag is refreshed only once a tick.
  const bool flagged = *row < corpses.carried.size() && corpses.carried[*row] != 0;
  if (flagged || held_by_ant(ants.carrying_corpse, *row)) return Fail{RelocationError::Carried};
  corpses.tile[*row] = TilePos{x, y};
  if (*row < corpses.deposited.size()) corpses.deposited[*row] = 0;
  return Unit{};
}

Result<Unit, RelocationError> World::relocate_predator(uint32_t predator_id, uint16_t x,
                                                       uint16_t y) {
  if (auto e = check_destination(*this, x, y, Footing::Cling, true)) return Fail{*e};
  PredatorStore& predators = site.predators;
  const auto row = find_id(predators.id, predator_id);
  if (!row || *row >= predators.size()) return Fail{RelocationError::EntityGone};
  predators.tile[*row] = TilePos{x, y};
  return Unit{};
}

}  // namespace velmora::sim
