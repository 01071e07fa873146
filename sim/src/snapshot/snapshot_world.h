#pragma once
// Writing a live World as a save snapshot, and reading one back into a World.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "result.h"
#include "snapshot/snapshot_load.h"
#include "world/world.h"

namespace velmora::sim {

// The snapshot bytes of the world, header and body; the world is not changed. No value of the
// record can fail to encode, so the error (a text beginning "save snapshot could not be
// encoded: ") is a guard.
Result<std::vector<uint8_t>, std::string> encode_save_snapshot(const World& world);

// A temperature in degrees as whole tenths: rounded half away from zero, clamped to the 16-bit
// range, NaN as 0. The product is taken in 32-bit float, so 0.45 gives 5.
int16_t temperature_to_tenths(float degrees);

// The world of a snapshot, or one text that says why it was refused: the header and body checks
// of read_save_snapshot, then the shapes the simulation relies on (each store's columns as long
// as its rows, the per-tile lists of the grid's size, every stored tile and ant position on the
// grid, each ant's ring slot below 4), refused as "save body shape mismatch: " and the part.
// A version 41 snapshot has its queen's lifespan repaired. The input is never modified.
Result<World, std::string> decode_save_snapshot(std::span<const uint8_t> bytes);
// The same for a snapshot already read (read_save_snapshot): its shape checks and repair.
Result<World, std::string> decode_save_snapshot(Result<DecodedSnapshot, std::string> read);

// Version 41 saved the queen's lifespan in another measure: a live queen with lifespan L and
// age A gets L x 48 when that exceeds A, otherwise A plus 7,200 days, at most 4,294,967,295.
// A stale handle, or columns too short for the queen's row, leave the world unchanged.
void fix_up_v41_snapshot(World& world);

}  // namespace velmora::sim
