#include "site/environment.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include "numeric.h"
#include "site/site.h"

namespace velmora::sim {

namespace {

constexpr float GAS_RELAXATION = 0.25f;
constexpr float BREATH_OXYGEN = 0.002f;
constexpr float BREATH_CO2 = 0.003f;
constexpr float VENTILATE_OXYGEN = 0.028f;
constexpr float VENTILATE_CO2 = 0.032f;
constexpr float SOIL_RELAXATION = 0.03f;
constexpr float OPEN_SOIL_STRESS = 0.12f;
constexpr float SOLID_SOIL_STRESS = 0.72f;
constexpr float ORGANIC_DECAY = 0.999f;
constexpr float ROT_PER_ITEM = 0.08f;
constexpr float HYGIENE_CLEANING = 0.18f;
constexpr float MICROBE_SCALE = 1.25f;
constexpr float WET_TUNNEL_MOISTURE = 0.72f;
constexpr float DIRTY_TUNNEL_LOAD = 0.15f;
constexpr float WET_TUNNEL_MICROBE_CAP = 0.6f;
constexpr float WET_TUNNEL_GROWTH = 0.01f;
constexpr float FLOOD_MOISTURE = 0.65f;
constexpr uint32_t FLOOD_AFTER_HOURS = 3;

size_t grid_cells(size_t a, size_t b) { return std::min({a, b, GRID_CELLS}); }

// The cell an ant stands on for the environment: each coordinate in tiles, rounded down, with
// NaN and negatives at 0 and capped at the grid's last column and row.
size_t ant_cell(Vec2f p) {
  const uint32_t x = std::min(sat_cast<uint32_t>(std::floor(p.x * 0.125f)), MAP_WIDTH - 1);
  const uint32_t y = std::min(sat_cast<uint32_t>(std::floor(p.y * 0.125f)), MAP_HEIGHT - 1);
  return tile_index(x, y);
}

size_t item_cell(TilePos t) {
  return tile_index(std::min<uint32_t>(t.x, MAP_WIDTH - 1),
                    std::min<uint32_t>(t.y, MAP_HEIGHT - 1));
}

bool has_state(std::span<const BehaviourState> states, size_t k, BehaviourState state) {
  return k < states.size() && states[k] == state;
}

// The oxygen target of every byte a tile can hold, so a row of whole tiles is looked up without a
// branch per cell.
constexpr std::array<float, 256> OXYGEN_TARGET_OF_BYTE = [] {
  std::array<float, 256> table{};
  for (size_t b = 0; b < table.size(); ++b) {
    table[b] = oxygen_target(static_cast<TileMaterial>(static_cast<uint8_t>(b)));
  }
  return table;
}();

#ifndef NDEBUG
// Whether relaxing the whole row from `begin` would change no bit of either gas.
bool gas_row_is_settled(const FieldGrids& f, Tiles tiles, size_t begin) {
  for (size_t i = begin; i < begin + MAP_WIDTH; ++i) {
    const float t = oxygen_target_at(tiles, i);
    const float o = f.oxygen[i] + (t - f.oxygen[i]) * GAS_RELAXATION;
    const float c =
        f.carbon_dioxide[i] + ((1.0f - t) * 0.35f - f.carbon_dioxide[i]) * GAS_RELAXATION;
    if (std::bit_cast<uint32_t>(o) != std::bit_cast<uint32_t>(f.oxygen[i]) ||
        std::bit_cast<uint32_t>(c) != std::bit_cast<uint32_t>(f.carbon_dioxide[i])) {
      return false;
    }
  }
  return true;
}
#endif

void relax_gases(FieldGrids& f, Tiles tiles) {
  const size_t n = grid_cells(f.oxygen.size(), f.carbon_dioxide.size());
  // Most rows hold no ant and no new dig: their gases reach the fixed point of the rule and stay
  // there, so a settled row whose tiles are unchanged is passed over. Only whole rows of a full
  // tile list settle.
  GasRest& rest = f.gas_rest;
  if (rest.settled.size() != MAP_HEIGHT) rest.settled.assign(MAP_HEIGHT, 0);
  if (rest.tiles.size() != GRID_CELLS) rest.tiles.assign(GRID_CELLS, TileMaterial::Air);
  // A row's targets are looked up first and relaxed towards in a second loop: the lookup goes one
  // cell at a time, the arithmetic then runs on whole vectors.
  std::array<float, MAP_WIDTH> target;
  for (size_t begin = 0, y = 0; begin < n; begin += MAP_WIDTH, ++y) {
    const size_t count = std::min<size_t>(MAP_WIDTH, n - begin);
    const bool whole_row = count == MAP_WIDTH && begin + count <= tiles.size();
    const bool same_tiles =
        whole_row && std::memcmp(tiles.data() + begin, rest.tiles.data() + begin, count) == 0;
    if (same_tiles && rest.settled[y] != 0) {
      assert(gas_row_is_settled(f, tiles, begin));
      continue;
    }
    if (begin + count <= tiles.size()) {
      const TileMaterial* row = tiles.data() + begin;
      for (size_t x = 0; x < count; ++x) {
        target[x] = OXYGEN_TARGET_OF_BYTE[static_cast<uint8_t>(row[x])];
      }
    } else {
      for (size_t x = 0; x < count; ++x) target[x] = oxygen_target_at(tiles, begin + x);
    }
    float* __restrict oxygen = f.oxygen.data() + begin;
    float* __restrict co2 = f.carbon_dioxide.data() + begin;
    uint32_t moved = 0;
    for (size_t x = 0; x < count; ++x) {
      const float t = target[x];
      const float o = oxygen[x] + (t - oxygen[x]) * GAS_RELAXATION;
      const float c = co2[x] + ((1.0f - t) * 0.35f - co2[x]) * GAS_RELAXATION;
      moved |= (std::bit_cast<uint32_t>(o) ^ std::bit_cast<uint32_t>(oxygen[x])) |
               (std::bit_cast<uint32_t>(c) ^ std::bit_cast<uint32_t>(co2[x]));
      oxygen[x] = o;
      co2[x] = c;
    }
    if (y < MAP_HEIGHT) rest.settled[y] = whole_row && moved == 0 ? 1 : 0;
    if (whole_row && !same_tiles) {
      std::memcpy(rest.tiles.data() + begin, tiles.data() + begin, count);
    }
  }
}

// One ant's breath in cell i; a ventilating ant refreshes the air as well.
void breathe_at(FieldGrids& f, size_t i, bool ventilating) {
  if (i < f.oxygen.size()) {
    float& o = f.oxygen[i];
    o = nan_max(o - BREATH_OXYGEN, 0.0f);
    if (ventilating) o = nan_min(o + VENTILATE_OXYGEN, 1.0f);
  }
  if (i < f.carbon_dioxide.size()) {
    float& c = f.carbon_dioxide[i];
    c = nan_min(c + BREATH_CO2, 1.0f);
    if (ventilating) c = nan_max(c - VENTILATE_CO2, 0.0f);
  }
}

void breathe(FieldGrids& f, std::span<const Vec2f> positions,
             std::span<const BehaviourState> states) {
  for (size_t k = 0; k < positions.size(); ++k) {
    const size_t i = ant_cell(positions[k]);
    breathe_at(f, i, has_state(states, k, BehaviourState::Ventilate));
    f.gas_rest.unsettle(i / MAP_WIDTH);
  }
}

// The soil stress every byte a tile can hold settles at.
constexpr std::array<float, 256> SOIL_STRESS_TARGET_OF_BYTE = [] {
  std::array<float, 256> table{};
  for (size_t b = 0; b < table.size(); ++b) {
    const bool open = is_open(static_cast<TileMaterial>(static_cast<uint8_t>(b)));
    table[b] = open ? OPEN_SOIL_STRESS : SOLID_SOIL_STRESS;
  }
  return table;
}();

// Relaxes the soil stress `times` times towards the targets of the tiles as they stand.
void relax_soil(FieldGrids& f, Tiles tiles, uint32_t times) {
  const size_t stress_cells = std::min(f.soil_stress.size(), GRID_CELLS);
  // As the gases: a row's targets first, then the arithmetic over the whole row.
  std::array<float, MAP_WIDTH> target;
  for (size_t begin = 0; begin < stress_cells; begin += MAP_WIDTH) {
    const size_t count = std::min<size_t>(MAP_WIDTH, stress_cells - begin);
    for (size_t x = 0; x < count; ++x) {
      const size_t i = begin + x;
      // A cell past the end of the tile list counts as open.
      target[x] = i < tiles.size() ? SOIL_STRESS_TARGET_OF_BYTE[static_cast<uint8_t>(tiles[i])]
                                   : OPEN_SOIL_STRESS;
    }
    float* __restrict stress = f.soil_stress.data() + begin;
    for (uint32_t k = 0; k < times; ++k) {
      uint32_t moved = 0;
      for (size_t x = 0; x < count; ++x) {
        const float s = stress[x] + (target[x] - stress[x]) * SOIL_RELAXATION;
        moved |= std::bit_cast<uint32_t>(s) ^ std::bit_cast<uint32_t>(stress[x]);
        stress[x] = s;
      }
      // A relaxation that changed no bit of the row changes none the next time either: the
      // targets hold while the tiles do.
      if (moved == 0) break;
    }
  }
}

void decay_organics(FieldGrids& f) {
  const size_t load_cells = std::min(f.organic_load.size(), GRID_CELLS);
  for (size_t i = 0; i < load_cells; ++i) f.organic_load[i] *= ORGANIC_DECAY;
}

void deposit_organics(FieldGrids& f, std::span<const TilePos> items) {
  for (const TilePos t : items) {
    const size_t i = item_cell(t);
    if (i < f.organic_load.size())
      f.organic_load[i] = nan_min(f.organic_load[i] + ROT_PER_ITEM, 1.0f);
  }
}

void clean_organics(FieldGrids& f, std::span<const Vec2f> positions,
                    std::span<const BehaviourState> states) {
  for (size_t k = 0; k < positions.size(); ++k) {
    if (!has_state(states, k, BehaviourState::Hygiene)) continue;
    const size_t i = ant_cell(positions[k]);
    if (i < f.organic_load.size()) {
      f.organic_load[i] = nan_max(f.organic_load[i] - HYGIENE_CLEANING, 0.0f);
    }
  }
}

// Whether the grids the catch-up's rest record covers have every cell of the map, so that their
// rows can be passed over whole.
bool whole_grid(const std::vector<float>& grid) { return grid.size() == GRID_CELLS; }

// Notes the rows where ants stand, and those where items lie or cleaning ants stand.
void note_rows(OfflineFieldRest& rest, std::span<const Vec2f> positions,
               std::span<const BehaviourState> states, std::span<const TilePos> food,
               std::span<const TilePos> corpses) {
  rest.ant_row.assign(MAP_HEIGHT, 0);
  rest.organic_row.assign(MAP_HEIGHT, 0);
  if (rest.decay_still.size() != MAP_HEIGHT) rest.decay_still.assign(MAP_HEIGHT, 0);
  for (size_t k = 0; k < positions.size(); ++k) {
    const size_t y = ant_cell(positions[k]) / MAP_WIDTH;
    rest.ant_row[y] = 1;
    if (has_state(states, k, BehaviourState::Hygiene)) rest.organic_row[y] = 1;
  }
  for (const std::span<const TilePos> items : {food, corpses}) {
    for (const TilePos t : items) rest.organic_row[item_cell(t) / MAP_WIDTH] = 1;
  }
  // The ants grouped by cell, each cell's in row order: a count per cell, then a place each.
  rest.cell_fill.assign(GRID_CELLS, 0);
  for (const Vec2f p : positions) ++rest.cell_fill[ant_cell(p)];
  rest.ant_cells.clear();
  rest.cell_start.clear();
  uint32_t placed = 0;
  for (uint32_t i = 0; i < GRID_CELLS; ++i) {
    const uint32_t count = rest.cell_fill[i];
    if (count == 0) continue;
    rest.ant_cells.push_back(i);
    rest.cell_start.push_back(placed);
    rest.cell_fill[i] = placed;
    placed += count;
  }
  rest.cell_start.push_back(placed);
  rest.cell_ants.resize(placed);
  for (size_t k = 0; k < positions.size(); ++k) {
    rest.cell_ants[rest.cell_fill[ant_cell(positions[k])]++] = static_cast<uint32_t>(k);
  }
  rest.cell_still.assign(rest.ant_cells.size(), 0);

  rest.ant_rows.clear();
  rest.organic_rows.clear();
  rest.ant_row_slot.assign(MAP_HEIGHT, 0);
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    if (rest.ant_row[y] != 0) {
      rest.ant_row_slot[y] = static_cast<uint32_t>(rest.ant_rows.size());
      rest.ant_rows.push_back(y);
    }
    if (rest.organic_row[y] != 0) {
      rest.organic_rows.push_back(y);
      rest.decay_still[y] = 0;
    }
  }
  rest.rows_current = true;
}

// The listed rows of each grid, one after the other, into `out`; and whether they still hold
// what `out` holds, bit for bit.
void copy_rows(std::span<const uint32_t> rows, std::initializer_list<const float*> grids,
               std::vector<float>& out) {
  out.resize(rows.size() * grids.size() * MAP_WIDTH);
  float* to = out.data();
  for (const float* grid : grids) {
    for (const uint32_t y : rows) {
      std::memcpy(to, grid + tile_index(0, y), MAP_WIDTH * sizeof(float));
      to += MAP_WIDTH;
    }
  }
}
bool rows_unchanged(std::span<const uint32_t> rows, std::initializer_list<const float*> grids,
                    const std::vector<float>& before) {
  const float* from = before.data();
  for (const float* grid : grids) {
    for (const uint32_t y : rows) {
      if (std::memcmp(from, grid + tile_index(0, y), MAP_WIDTH * sizeof(float)) != 0) return false;
      from += MAP_WIDTH;
    }
  }
  return true;
}

// The hour's gases: relaxation towards the tiles' targets, then the ants' breathing. With a rest
// record, an hour after one that changed nothing is passed over.
void gas_hour(FieldGrids& f, Tiles tiles, std::span<const Vec2f> positions,
              std::span<const BehaviourState> states, OfflineFieldRest* rest) {
  if (rest == nullptr || !whole_grid(f.oxygen) || !whole_grid(f.carbon_dioxide) ||
      tiles.size() < GRID_CELLS) {
    relax_gases(f, tiles);
    breathe(f, positions, states);
    return;
  }
  if (rest->gases_still) return;
  const auto grids = {static_cast<const float*>(f.oxygen.data()),
                      static_cast<const float*>(f.carbon_dioxide.data())};
  copy_rows(rest->ant_rows, grids, rest->before);
  relax_gases(f, tiles);
  // A row without ants that the relaxation left settled is unchanged; breathing touches only the
  // rows with ants, which are compared whole.
  bool still = f.gas_rest.settled.size() == MAP_HEIGHT;
  for (uint32_t y = 0; still && y < MAP_HEIGHT; ++y) {
    still = rest->ant_row[y] != 0 || f.gas_rest.settled[y] != 0;
  }
  // Breathing cell by cell, which orders no two breaths of one cell differently: a cell the last
  // hour left unchanged is unchanged again, so it takes back its value from before the hour.
  const size_t co2_offset = rest->ant_rows.size() * MAP_WIDTH;
  for (size_t c = 0; c < rest->ant_cells.size(); ++c) {
    const uint32_t i = rest->ant_cells[c];
    const size_t at = rest->ant_row_slot[i / MAP_WIDTH] * MAP_WIDTH + i % MAP_WIDTH;
    const float oxygen_before = rest->before[at];
    const float co2_before = rest->before[co2_offset + at];
    if (rest->cell_still[c] != 0) {
      f.oxygen[i] = oxygen_before;
      f.carbon_dioxide[i] = co2_before;
      continue;
    }
    for (uint32_t a = rest->cell_start[c]; a < rest->cell_start[c + 1]; ++a) {
      breathe_at(f, i, has_state(states, rest->cell_ants[a], BehaviourState::Ventilate));
    }
    const bool same =
        std::bit_cast<uint32_t>(f.oxygen[i]) == std::bit_cast<uint32_t>(oxygen_before) &&
        std::bit_cast<uint32_t>(f.carbon_dioxide[i]) == std::bit_cast<uint32_t>(co2_before);
    rest->cell_still[c] = same ? 1 : 0;
  }
  for (const uint32_t y : rest->ant_rows) f.gas_rest.unsettle(y);
  rest->gases_still = still && rows_unchanged(rest->ant_rows, grids, rest->before);
}

// Decays the organic load row by row, passing over each row without items or cleaning ants that
// the last decay left unchanged. Returns whether every such row is unchanged.
bool decay_organic_rows(FieldGrids& f, OfflineFieldRest& rest) {
  bool still = true;
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    const bool plain = rest.organic_row[y] == 0;
    if (plain && rest.decay_still[y] != 0) continue;
    float* __restrict load = f.organic_load.data() + tile_index(0, y);
    uint32_t moved = 0;
    for (size_t x = 0; x < MAP_WIDTH; ++x) {
      const float l = load[x] * ORGANIC_DECAY;
      moved |= std::bit_cast<uint32_t>(l) ^ std::bit_cast<uint32_t>(load[x]);
      load[x] = l;
    }
    if (plain) {
      rest.decay_still[y] = moved == 0 ? 1 : 0;
      still = still && moved == 0;
    }
  }
  return still;
}

// The hour's organic load: decay, the rot of food and corpse tiles, then the cleaning ants. With
// a rest record, an hour after one that changed nothing is passed over.
void organics_hour(FieldGrids& f, std::span<const TilePos> food, std::span<const TilePos> corpses,
                   std::span<const Vec2f> positions, std::span<const BehaviourState> states,
                   OfflineFieldRest* rest) {
  const bool kept = rest != nullptr && whole_grid(f.organic_load);
  if (kept && rest->organics_still) return;
  const auto grids = {static_cast<const float*>(f.organic_load.data())};
  bool still = false;
  if (kept) {
    copy_rows(rest->organic_rows, grids, rest->before);
    still = decay_organic_rows(f, *rest);
  } else {
    decay_organics(f);
  }
  deposit_organics(f, food);
  deposit_organics(f, corpses);
  clean_organics(f, positions, states);
  if (kept) rest->organics_still = still && rows_unchanged(rest->organic_rows, grids, rest->before);
}

// Microbes follow wet dirt; in a wet, dirty tunnel they grow a little beyond that, up to a cap.
// Flooding, which runs between the two in the step's order, touches neither input, so both are
// applied in one pass.
void grow_microbes(FieldGrids& f, std::span<const float> moisture, Tiles tiles) {
  const size_t n = grid_cells(f.microbial_pressure.size(), f.organic_load.size());
  // Where moisture and tiles cover the cells the rule is written without a branch, so that it
  // runs on whole vectors; the cells past either list take the general form.
  const size_t covered = std::min({n, moisture.size(), tiles.size()});
  const float* __restrict wet = moisture.data();
  const float* __restrict load = f.organic_load.data();
  const auto* __restrict material = reinterpret_cast<const uint8_t*>(tiles.data());
  float* __restrict pressure = f.microbial_pressure.data();
  constexpr auto TUNNEL = static_cast<uint8_t>(TileMaterial::Tunnel);
  constexpr auto CHAMBER = static_cast<uint8_t>(TileMaterial::Chamber);
  for (size_t i = 0; i < covered; ++i) {
    const float m = wet[i];
    const float l = load[i];
    const float p = nan_min(m * l * MICROBE_SCALE, 1.0f);
    const bool dug = material[i] == TUNNEL || material[i] == CHAMBER;
    const bool grows =
        dug && m >= WET_TUNNEL_MOISTURE && l >= DIRTY_TUNNEL_LOAD && p < WET_TUNNEL_MICROBE_CAP;
    const float grown = nan_min(p + WET_TUNNEL_GROWTH, WET_TUNNEL_MICROBE_CAP);
    pressure[i] = grows ? grown : p;
  }
  for (size_t i = covered; i < n; ++i) {
    const float m = i < moisture.size() ? moisture[i] : 0.0f;
    const float l = f.organic_load[i];
    float p = nan_min(m * l * MICROBE_SCALE, 1.0f);
    if (i < tiles.size() && is_tunnel_or_chamber(tiles[i]) && m >= WET_TUNNEL_MOISTURE &&
        l >= DIRTY_TUNNEL_LOAD && p < WET_TUNNEL_MICROBE_CAP) {
      p = nan_min(p + WET_TUNNEL_GROWTH, WET_TUNNEL_MICROBE_CAP);
    }
    f.microbial_pressure[i] = p;
  }
}

// What the flood update reads of a row before it looks at its cells, each gathered without a
// branch per byte.
struct FloodRow {
  uint8_t tunnel = 0;   // holds a tunnel or a chamber
  uint8_t water = 0;    // holds water
  uint8_t flagged = 0;  // holds a flag that is not zero
  uint8_t flooded = 0;  // holds a flag of 1
  uint8_t reached = 0;  // water reaches one of its cells this hour
};

// The first `count` tiles of a row; a whole row takes the loop of a fixed length.
template <size_t COUNT = 0>
void read_row_tiles(const TileMaterial* row, size_t count, FloodRow& info) {
  constexpr auto TUNNEL = static_cast<uint8_t>(TileMaterial::Tunnel);
  constexpr auto CHAMBER = static_cast<uint8_t>(TileMaterial::Chamber);
  constexpr auto WATER = static_cast<uint8_t>(TileMaterial::Water);
  const auto* bytes = reinterpret_cast<const uint8_t*>(row);
  const size_t end = COUNT != 0 ? COUNT : count;
  uint8_t tunnel = 0, water = 0;
  for (size_t x = 0; x < end; ++x) {
    tunnel |= static_cast<uint8_t>((bytes[x] == TUNNEL) | (bytes[x] == CHAMBER));
    water |= static_cast<uint8_t>(bytes[x] == WATER);
  }
  info.tunnel = tunnel;
  info.water = water;
}

void read_row_flags(const uint8_t* row, FloodRow& info) {
  uint8_t flagged = 0, flooded = 0;
  for (size_t x = 0; x < MAP_WIDTH; ++x) {
    flagged |= row[x];
    flooded |= static_cast<uint8_t>(row[x] == 1);
  }
  info.flagged = static_cast<uint8_t>(flagged != 0);
  info.flooded = flooded;
}

}  // namespace

void flood_tunnels(std::span<uint8_t> flood_flags, std::span<uint32_t> flood_counters,
                   std::span<const float> moisture, Tiles tiles, bool raining, FloodRest& rest) {
  const size_t n = std::min({flood_flags.size(), flood_counters.size(), tiles.size(), GRID_CELLS});
  // The flags are read as they stood before this step only until the last pass, which alone
  // writes them, so they need no copy.
  const std::span<const uint8_t> prev = flood_flags;
  // Sized at the first source: most steps have none, and then no cell is reached.
  std::vector<uint8_t> reached;
  std::vector<uint32_t> queue;
  if (rest.clear.size() != MAP_HEIGHT) rest.clear.assign(MAP_HEIGHT, 0);

  auto tunnel = [&](size_t i) { return i < n && is_tunnel_or_chamber(tiles[i]); };
  auto water = [&](size_t i) { return i < tiles.size() && tiles[i] == TileMaterial::Water; };
  auto flooded_tunnel = [&](size_t i) { return tunnel(i) && prev[i] == 1; };
  constexpr size_t NONE = std::numeric_limits<size_t>::max();
  struct Sides {
    size_t left, right, up, down;
  };
  auto sides = [](uint32_t x, uint32_t y) {
    const size_t i = tile_index(x, y);
    return Sides{x >= 1 ? i - 1 : NONE, x + 1 < MAP_WIDTH ? i + 1 : NONE,
                 y >= 1 ? i - MAP_WIDTH : NONE, y + 1 < MAP_HEIGHT ? i + MAP_WIDTH : NONE};
  };
  auto rained_on = [&](uint32_t y) { return raining && y < SURFACE_ROWS; };

  // Only whole rows are judged by these; a row the lists end in goes cell by cell.
  std::array<FloodRow, MAP_HEIGHT> rows{};
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    const size_t row = tile_index(0, y);
    if (row + MAP_WIDTH <= tiles.size()) {
      read_row_tiles<MAP_WIDTH>(&tiles[row], MAP_WIDTH, rows[y]);
    } else if (row < tiles.size()) {
      read_row_tiles(&tiles[row], tiles.size() - row, rows[y]);
    }
    if (row + MAP_WIDTH <= n) read_row_flags(&prev[row], rows[y]);
  }
  auto reach = [&](size_t i) {
    reached[i] = 1;
    rows[i / MAP_WIDTH].reached = 1;
    queue.push_back(static_cast<uint32_t>(i));
  };

  // Sources: flooded tunnels that still touch water, or lie under the rain.
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    const size_t row = tile_index(0, y);
    if (row + MAP_WIDTH <= n && rows[y].flooded == 0) continue;
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
      const size_t i = tile_index(x, y);
      if (i >= n) break;
      if (!flooded_tunnel(i)) continue;
      const Sides s = sides(x, y);
      if (water(s.left) || water(s.right) || water(s.up) || rained_on(y)) {
        if (reached.empty()) reached.assign(n, 0);
        reach(i);
      }
    }
  }
  // Water runs sideways and down through tunnels that were already flooded, never up.
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t i = queue[head];
    const Sides s = sides(i % MAP_WIDTH, i / MAP_WIDTH);
    for (const size_t j : {s.left, s.right, s.down}) {
      if (j != NONE && flooded_tunnel(j) && reached[j] == 0) reach(j);
    }
  }
  auto wet_side = [&](size_t j) {
    return j != NONE && ((j < reached.size() && reached[j] != 0) || water(j));
  };
  // A cell is wet from its left, right or upper side, so a row can hold an exposed cell only
  // under the rain or where it or the row above holds water or a reached cell.
  auto wet_near = [&](uint32_t y) {
    const auto wet = [&](const FloodRow& r) { return r.water != 0 || r.reached != 0; };
    return rained_on(y) || wet(rows[y]) || (y >= 1 && wet(rows[y - 1]));
  };
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    const size_t row = tile_index(0, y);
    if (row + MAP_WIDTH <= n) {
      if (rows[y].tunnel == 0 || !wet_near(y)) {
        // Exposed nowhere: all its counts and flags drop to zero, which a row left clear by the
        // last update, with no flag set since, already holds.
        if (rest.clear[y] == 0 || rows[y].flagged != 0) {
          std::fill_n(&flood_counters[row], MAP_WIDTH, 0u);
          std::fill_n(&flood_flags[row], MAP_WIDTH, uint8_t{0});
        }
        rest.clear[y] = 1;
        continue;
      }
    }
    rest.clear[y] = 0;
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
      const size_t i = tile_index(x, y);
      if (i >= n) return;
      // Most cells of a row are not dug; their sides need no look.
      bool exposed = false;
      if (tunnel(i)) {
        const Sides s = sides(x, y);
        exposed = rained_on(y) || wet_side(s.left) || wet_side(s.right) || wet_side(s.up);
      }
      uint32_t& counter = flood_counters[i];
      uint8_t& flag = flood_flags[i];
      if (!exposed) {
        counter = 0;
        flag = 0;
      } else if (i < moisture.size() && moisture[i] > FLOOD_MOISTURE) {
        counter = sat_inc(counter);
        if (counter >= FLOOD_AFTER_HOURS) flag = 1;
      } else {
        counter = sat_sub(counter, 1u);
        if (counter == 0) flag = 0;
      }
    }
  }
}

void SharedSite::field_step(std::span<const Vec2f> positions,
                            std::span<const BehaviourState> states) {
  if (!is_calendar_step()) return;
  clock.tick = sat_inc(clock.tick);
  update_surface_moisture();
  const Weather w = current_weather();
  const uint64_t step = steps();

  if (step % TEMPERATURE_EVERY == 0) {
    fields.write_temperature(clock, temperature_inputs());
    relax_gases(fields, tiles);
  }
  if (step % BREATHING_EVERY == 0) breathe(fields, positions, states);
  const bool organics = step % SOIL_AND_ORGANICS_EVERY == 0;
  if (organics) {
    relax_soil(fields, tiles, 1);
    decay_organics(fields);
    deposit_organics(fields, food.tile);
    deposit_organics(fields, corpses.tile);
    clean_organics(fields, positions, states);
  }
  if (step % FLOODING_EVERY == 0) {
    flood_tunnels(flood_flags, flood_counters, moisture, tiles, w == Weather::Rain || raining != 0,
                  flood_rest);
  }
  if (organics) grow_microbes(fields, moisture, tiles);
}

void SharedSite::offline_hour(std::span<const Vec2f> positions,
                              std::span<const BehaviourState> states, uint32_t settle_hours,
                              OfflineFieldRest* rest) {
  clock.tick = sat_add(clock.tick, STEPS_PER_HOUR);
  if (!clock.is_sandbox()) {
    // Recorded hours are keyed by their start in UTC.
    const int64_t utc =
        wrap_sub(clock.clock_seconds(), wrap_mul(int64_t{clock.utc_offset_minutes}, int64_t{60}));
    const int64_t hour_start = wrap_mul(floor_div(utc, 3'600), 3'600);
    for (const SiteWeatherHour& h : weather_hours) {
      if (h.hour_start != hour_start) continue;
      weather_override = h.weather;
      real_air_temp = h.air_temp_c;
      break;
    }
  }
  tick = sat_add(tick, sat_mul(STEPS_PER_HOUR, pace()));
  update_surface_moisture();
  const Weather w = current_weather();

  const bool settles = settle_hours != 0;
  if (settles) fields.write_temperature(clock, temperature_inputs());
  if (rest != nullptr && !rest->rows_current) {
    note_rows(*rest, positions, states, food.tile, corpses.tile);
  }
  gas_hour(fields, tiles, positions, states, rest);
  if (settles) relax_soil(fields, tiles, settle_hours);
  organics_hour(fields, food.tile, corpses.tile, positions, states, rest);
  flood_tunnels(flood_flags, flood_counters, moisture, tiles, w == Weather::Rain || raining != 0,
                flood_rest);
  if (settles) grow_microbes(fields, moisture, tiles);
  weather_hour();
}

}  // namespace velmora::sim
