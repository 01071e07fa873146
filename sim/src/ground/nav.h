#pragma once
// Navigation distance fields. Ants find their way home and up to the surface by walking down a
// precomputed field of step counts rather than by searching paths one by one. A field is filled
// by a breadth-first search from its seed tiles that follows the stepping rules backwards, so
// stepping down the field is always a legal step.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/tiles.h"
#include "ground/fill_repair_scratch.h"
#include "ground/ground_mask.h"

namespace velmora::sim {

// Per-tile step counts from a set of seed tiles; UNREACHED marks a tile no fill reached.
struct DistanceGrid {
  static constexpr uint16_t UNREACHED = 0xFFFF;
  static DistanceGrid new_unreached() {
    return DistanceGrid{std::vector<uint16_t>(GRID_CELLS, UNREACHED)};
  }
  // The next tile down the field from (x, y); defined with the fills.
  static std::optional<TilePos> downhill_step(const DistanceGrid& grid, Tiles tiles, uint32_t x,
                                              uint32_t y);
  static std::optional<TilePos> downhill_step(const DistanceGrid& grid, const GroundMask& ground,
                                              uint32_t x, uint32_t y);

  std::vector<uint16_t> values;
};

// The queue of a fill, kept by a caller that fills often so a fill allocates nothing.
using FillQueue = std::vector<uint32_t>;

// Fills the grid from the seeds, taken in order. Every cell starts unreached; a seed inside the
// grid that is standable takes 0, and a tile takes d + 1 (saturating) when an ant standing on it
// could step onto a tile of value d. Only open tiles ever take a value, and no tile is reached
// through one that is not clinging-standable. The grid is sized to the full grid first.
void fill_distance_grid(DistanceGrid& grid, Tiles tiles, std::span<const TilePos> seeds,
                        FillQueue& queue);
void fill_distance_grid(DistanceGrid& grid, Tiles tiles, std::span<const TilePos> seeds);
// The fills over the mask of the tiles give the same grids as over the tiles it was synced with.
void fill_distance_grid(DistanceGrid& grid, const GroundMask& ground,
                        std::span<const TilePos> seeds, FillQueue& queue);
// The same, for callers whose grid already has the full grid's size and whose seeds are a
// borrowed list.
void fill_distance_grid_from_slice(std::span<uint16_t> grid, Tiles tiles,
                                   std::span<const TilePos> seeds, FillQueue& queue);
// The same, seeded by every tile of rows y0..y1-1 (rows past the grid skipped), row by row.
void fill_distance_grid_filtered(DistanceGrid& grid, Tiles tiles, uint32_t y0, uint32_t y1,
                                 FillQueue& queue);
void fill_distance_grid_filtered(DistanceGrid& grid, Tiles tiles, uint32_t y0, uint32_t y1);
void fill_distance_grid_filtered(DistanceGrid& grid, const GroundMask& ground, uint32_t y0,
                                 uint32_t y1, FillQueue& queue);
// The same, seeded only by the columns 0..x_end-1 of those rows (columns past the grid skipped).
void fill_distance_grid_from_rows(DistanceGrid& grid, Tiles tiles, uint32_t y0, uint32_t y1,
                                  uint32_t x_end, FillQueue& queue);
void fill_distance_grid_from_rows(DistanceGrid& grid, const GroundMask& ground, uint32_t y0,
                                  uint32_t y1, uint32_t x_end, FillQueue& queue);

// What a local repair of a fill found.
enum class FillRepair : uint8_t {
  Kept,       // repaired; every tile that had a count still has one
  LostReach,  // repaired; some tile that had a count has none now
  Undecided,  // the change reaches too far to repair locally; the grid is as it was
};

// The seeds of a fill as a rectangle of the grid: its standable tiles of columns x0..x1-1 in rows
// y0..y1-1. Which order a fill takes its seeds in moves no count, so a fill seeded by a list that
// walks such a rectangle repairs as one seeded by the rectangle.
struct SeedRect {
  uint32_t x0 = 0;
  uint32_t y0 = 0;
  uint32_t x1 = 0;
  uint32_t y1 = 0;
  friend constexpr bool operator==(const SeedRect&, const SeedRect&) = default;
};

// Brings `grid`, the fill from the seeds over the ground as it stood before the tiles of the
// grid cells `changed` took other materials, up to `ground` as it stands: the same grid that
// filling again would give. Only the tiles whose counts the changes can move are visited; when
// those are too many it gives up and leaves the grid as it was. After Kept or LostReach,
// undo_fill_repair takes the grid back to the fill before the changes.
FillRepair repair_fill(DistanceGrid& grid, const GroundMask& ground, SeedRect seeds,
                       std::span<const uint32_t> changed, FillRepairScratch& scratch);
// The same for the fill of fill_distance_grid_filtered from rows y0..y1-1 and the one tile
// `changed`.
FillRepair repair_filtered_fill(DistanceGrid& grid, const GroundMask& ground, uint32_t y0,
                                uint32_t y1, TilePos changed, FillRepairScratch& scratch);
void undo_fill_repair(DistanceGrid& grid, FillRepairScratch& scratch);

// A fill kept with the rectangle it was seeded from and the generation of the ground mask it was
// filled over, so that the next refresh repairs it around the tiles changed since.
struct KeptFill {
  DistanceGrid grid;
  SeedRect seeds{};
  uint64_t generation = 0;  // 0: nothing kept
  // Debug builds fill this afresh after each refresh and compare; kept so that the check
  // allocates no grid per refresh.
  DistanceGrid check;
};

// Brings `kept` up to the fill from the seeds over `ground` (the seeds walk the rectangle `rect`,
// row by row): repaired when it was kept over the same rectangle at a generation the mask still
// remembers and the tiles changed since are few, filled afresh otherwise.
void refresh_kept_fill(KeptFill& kept, const GroundMask& ground, std::span<const TilePos> seeds,
                       SeedRect rect, FillRepairScratch& scratch, FillQueue& queue);

// DistanceGrid::downhill_step (declared above, over the tiles or their mask) gives the next tile on
// the way down the field from (x, y): the walkable neighbour with the smallest value below the
// value of (x, y), the earliest in walkable-neighbour order among equals. None outside the grid, on
// an unreached tile, and where no neighbour is lower (a seed, say).

// How much more underground space a colony of `ant_count` ants wants, 0..1: its shortfall of
// open underground tiles against four per ant, raised to at least 0.75 while it has fewer than
// sixteen per ant plus twelve per elapsed day (at most 400). No ants want nothing.
float dig_demand(Tiles tiles, uint16_t map_width, uint16_t map_height, size_t ant_count,
                 uint64_t clock_tick);

}  // namespace velmora::sim
