#pragma once
// Lookups of surface food around an ant.

#include <cstddef>
#include <optional>

#include "core/tiles.h"
#include "stores/food_store.h"

namespace velmora::sim {

// The first item with food left on the tile or one of its eight neighbours, looking at the tile
// itself, then right, left, below, above, then the diagonals, and at the items of each tile in
// row order.
std::optional<size_t> find_item_near(const FoodStore& food, TilePos t);

// The most wanted item with food left on the tile or one of its eight neighbours, the smaller
// id among equals.
std::optional<size_t> food_item_at(const FoodStore& food, TilePos t, bool protein_first);

}  // namespace velmora::sim
