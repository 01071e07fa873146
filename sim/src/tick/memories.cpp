// The tick's memory phase: ants forget, notice water, and pass what they remember about food and
// water to the ant standing first on a neighbouring tile. Afterwards the inputs of the ant
// update are prepared.

#include <algorithm>
#include <cstddef>

#include "numeric.h"
#include "tick/tick_phases.h"
#include "world/world.h"

namespace velmora::sim {

namespace {

// How long a sighting of water is remembered.
constexpr uint32_t WATER_MEMORY_TICKS = 600;
// An ant this well watered takes no tip about water.
constexpr float WATER_TIP_HYDRATION = 0.7f;
// Ants infected this long pass the infection on.
constexpr uint32_t INFECTIOUS_AFTER_TICKS = 601;

// The tiles a memory is offered to, in order: the giver's own, then its orthogonal and its
// diagonal neighbours.
constexpr int32_t SHARE_OFFSETS[9][2] = {{0, 0},   {0, -1}, {-1, 0}, {1, 0}, {0, 1},
                                         {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

void forget(uint32_t& ticks, std::optional<TilePos>& memory) {
  ticks = sat_sub(ticks, 1u);
  if (ticks == 0) memory = std::nullopt;
}

// The first (lowest-row) ant on the tile at offset d from t, if any.
std::optional<size_t> first_ant_near(const TileTable& first_ant, TilePos t, const int32_t d[2]) {
  const int32_t x = int32_t{t.x} + d[0], y = int32_t{t.y} + d[1];
  if (x < 0 || y < 0 || x > UINT16_MAX || y > UINT16_MAX) return std::nullopt;
  const uint32_t entry = first_ant.get(TilePos{static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
  if (entry == 0) return std::nullopt;
  return size_t{entry - 1};
}

// Passes one kind of memory from every giver to the first ant of each tile around it. Reads use
// the memories as they stood before any passing and writes go to the live columns, so a memory
// travels one ant per tick, and a receiver keeps the freshest offer (the first among equals).
template <typename Gives, typename Takes, typename OnPass>
void share(World& w, std::vector<std::optional<TilePos>>& memory, std::vector<uint32_t>& ticks,
           Gives gives, Takes takes, OnPass on_pass) {
  TickScratch& s = w.tick_scratch;
  s.old_memory.assign(memory.begin(), memory.end());
  s.old_memory_ticks.assign(ticks.begin(), ticks.end());
  const size_t n = w.ants.size();
  for (size_t a = 0; a < n; ++a) {
    const uint32_t old_ticks = s.old_memory_ticks[a];
    if (old_ticks == 0 || !gives(a)) continue;
    const TilePos t = tile_of(w.ants.position[a]);
    for (const auto& d : SHARE_OFFSETS) {
      const auto b = first_ant_near(s.first_ant, t, d);
      if (!b || *b == a || !takes(*b)) continue;
      if (old_ticks <= ticks[*b]) continue;
      memory[*b] = s.old_memory[a];
      ticks[*b] = old_ticks;
      on_pass(a, *b);
    }
  }
}

}  // namespace

void age_and_share_memories(World& w) {
  AntStore& ants = w.ants;
  const size_t n = ants.size();
  std::copy_n(ants.position.begin(), std::min(n, ants.previous_position.size()),
              ants.previous_position.begin());
  w.food_memory_transfers.clear();

  const Tiles tiles = w.site.tiles;
  // Away from the live map's edges every tile looked at lies on the map, so its checks are left
  // out and the tiles are read by index.
  const bool whole_tiles = uint32_t{w.map_width} <= MAP_WIDTH &&
                           uint32_t{w.map_height} <= MAP_HEIGHT && tiles.size() >= GRID_CELLS;
  constexpr int32_t LOOK[5][2] = {{0, 0}, {0, -1}, {-1, 0}, {1, 0}, {0, 1}};
  constexpr ptrdiff_t LOOK_INDEX[5] = {0, -ptrdiff_t{MAP_WIDTH}, -1, 1, ptrdiff_t{MAP_WIDTH}};
  for (size_t a = 0; a < n; ++a) {
    forget(ants.food_memory_ticks[a], ants.food_memory[a]);
    forget(ants.water_memory_ticks[a], ants.water_memory[a]);
    const TilePos t = tile_of(ants.position[a]);
    if (whole_tiles && t.x >= 1 && t.y >= 1 && t.x + 1u < uint32_t{w.map_width} &&
        t.y + 1u < uint32_t{w.map_height}) {
      const TileMaterial* here = tiles.data() + tile_index(t.x, t.y);
      for (size_t k = 0; k < 5; ++k) {
        if (here[LOOK_INDEX[k]] != TileMaterial::Water) continue;
        ants.water_memory[a] = TilePos{static_cast<uint16_t>(t.x + LOOK[k][0]),
                                       static_cast<uint16_t>(t.y + LOOK[k][1])};
        ants.water_memory_ticks[a] = WATER_MEMORY_TICKS;
        break;
      }
      continue;
    }
    for (const auto& d : LOOK) {
      const int32_t x = int32_t{t.x} + d[0], y = int32_t{t.y} + d[1];
      if (x < 0 || y < 0 || x >= int32_t{w.map_width} || y >= int32_t{w.map_height}) continue;
      if (tile_at(tiles, x, y) != TileMaterial::Water) continue;
      ants.water_memory[a] = TilePos{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
      ants.water_memory_ticks[a] = WATER_MEMORY_TICKS;
      break;
    }
  }

  TileTable& first_ant = w.tick_scratch.first_ant;
  for (size_t a = 0; a < n; ++a) {
    uint32_t& entry = first_ant.at(tile_of(ants.position[a]));
    if (entry == 0) entry = static_cast<uint32_t>(a + 1);
  }
  share(
      w, ants.food_memory, ants.food_memory_ticks, [&](size_t a) { return ants.crop[a] > 0; },
      [](size_t) { return true; },
      [&](size_t a, size_t b) {
        const auto& tile = w.tick_scratch.old_memory[a];
        if (!tile) return;
        w.food_memory_transfers.push_back(FoodMemoryTransfer{ants.handle[a], ants.handle[b], *tile,
                                                             w.tick_scratch.old_memory_ticks[a]});
      });
  share(
      w, ants.water_memory, ants.water_memory_ticks, [](size_t) { return true; },
      [&](size_t b) { return ants.hydration[b] < WATER_TIP_HYDRATION; }, [](size_t, size_t) {});
  first_ant.clear();

  AntUpdateInputs& in = w.tick_scratch.ant_inputs;
  in.infectious_tiles.clear();
  for (size_t a = 0; a < n; ++a) {
    if (ants.infected[a] != 0 && ants.infection_ticks[a] >= INFECTIOUS_AFTER_TICKS) {
      in.infectious_tiles.push_back(tile_of(ants.position[a]));
    }
  }
  const BroodStore& brood = w.brood;
  in.protein_first = false;
  for (size_t i = 0; i < brood.size() && !in.protein_first; ++i) {
    in.protein_first = brood.stage[i] == BroodStage::Larva && brood.fed[i] == 0;
  }
  in.claimed_brood.assign(brood.size(), 0);
  for (const auto& row : ants.carrying_brood) {
    if (row && *row < in.claimed_brood.size()) in.claimed_brood[*row] = 1;
  }
  in.tiles_changed = false;
}

}  // namespace velmora::sim
