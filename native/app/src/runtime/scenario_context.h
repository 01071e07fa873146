#pragma once
// The byte form of the setup a world was built from. It is the payload of the replay log's
// scenario prologue and, unchanged, the scenario context of a save. Wire order: world seed
// (varint 64), start tick (varint 64), the primary colony, a varint count of rivals (at most 4)
// and one colony each, brood pacing (byte), landscape (0, or 1 and the index byte), map size
// (byte), mode (byte). A colony is its id (varint 32), the species (varint, always 0), its seed
// (varint 64), nest x and y (varint 16 each) and the founding byte. No length, magic or checksum.

#include <cstdint>
#include <span>
#include <vector>

#include "core/enums.h"
#include "encoding/compact_codec.h"
#include "result.h"
#include "setup/world_setup.h"
#include "world_command.h"

namespace velmora::sim {

// The species travels as its index, 0 for the one admitted species, and reads back as nothing:
// the marker `flag` is not part of the byte form. A founding byte other than 0 or 1 is refused.
template <>
struct CompactFields<ColonySetup> {
  template <class V>
  static void visit(V& v, ColonySetup& c) {
    v(c.colony_id);
    uint8_t species = 0;
    v(species, IndexBelow{enum_count<Species>});
    v(c.colony_seed);
    v(c.nest_x);
    v(c.nest_y);
    v(c.founding, ByteBelow{2});
  }
};

// A byte outside its enumeration or more than four rivals is refused (DecodeRejected).
template <>
struct CompactFields<WorldSetup> {
  template <class V>
  static void visit(V& v, WorldSetup& s) {
    v(s.world_seed);
    v(s.start_tick);
    v(s.primary);
    v(s.rivals, CountAtMost{MAX_RIVALS});
    v(s.brood_pacing, ByteBelow{2});
    v(s.landscape, ByteBelow{enum_count<Landscape>});
    v(s.map_size, ByteBelow{enum_count<MapSize>});
    v(s.mode, ByteBelow{2});
  }
};

}  // namespace velmora::sim

namespace velmora::app {

std::vector<uint8_t> encode_scenario_prologue(const sim::WorldSetup& setup);
// The whole payload must be one setup: trailing bytes are refused too.
Result<sim::WorldSetup, sim::EncodingError> decode_scenario_prologue(
    std::span<const uint8_t> payload);

// The replay log's first entry for a world built from the setup: sequence 0, issued at the start
// tick, origin scenario prologue.
records::QueuedWorldCommand scenario_prologue_command(const sim::WorldSetup& setup);

}  // namespace velmora::app
