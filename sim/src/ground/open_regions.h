#pragma once
// The census of open regions: the 4-connected open areas of the habitat large enough to count as
// a room (at least 9 tiles, at least 3 x 3 across). The open sky counts like any chamber. The
// end-of-tick upkeep keeps the best count and the milestones recognise a first chamber by it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/tiles.h"
#include "ground/ground_mask.h"
#include "ground/open_region_scratch.h"

namespace velmora::sim {

// What a region holds, the first that applies.
enum class RegionKind : uint8_t { Brood = 0, Food = 1, Corpse = 2, Empty = 3 };

struct OpenRegion {
  std::vector<TilePos> tiles;  // in the order the search reached them
  RegionKind kind = RegionKind::Empty;
};

// The kept regions in the order their first tiles are met scanning the grid row by row, each
// with the tiles of its area and the kind given by the brood, food and corpse tiles in it.
std::vector<OpenRegion> label_open_regions(Tiles tiles, std::span<const TilePos> brood,
                                           std::span<const TilePos> food,
                                           std::span<const TilePos> corpses);

// The number of regions label_open_regions reports (which does not depend on the items),
// without building their tile lists. Walks the grid only when the tiles differ from those of
// the scratch's last count.
size_t count_open_regions(Tiles tiles, OpenRegionScratch& scratch);
// The same for tiles the ground mask was last synced with or has written itself since, which the
// caller vouches for: walks the grid only when the mask's generation moved since the scratch's
// last count, and never compares the grid. A mask never synced leaves it to the form above.
size_t count_open_regions(Tiles tiles, const GroundMask& ground, OpenRegionScratch& scratch);

}  // namespace velmora::sim
