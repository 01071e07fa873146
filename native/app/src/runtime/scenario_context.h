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

#include "encoding/compact.h"
#include "result.h"
#include "setup/world_setup.h"
#include "world_command.h"

namespace velmora::app {

void write_world_setup(sim::CompactWriter& w, const sim::WorldSetup& setup);
// Reads one setup; a byte outside its enumeration, a species other than the one admitted or
// more than four rivals fail the reader with DecodeRejected.
sim::WorldSetup read_world_setup(sim::CompactReader& r);

std::vector<uint8_t> encode_scenario_prologue(const sim::WorldSetup& setup);
// The whole payload must be one setup: trailing bytes are refused too.
Result<sim::WorldSetup, sim::EncodingError> decode_scenario_prologue(
    std::span<const uint8_t> payload);

// The replay log's first entry for a world built from the setup: sequence 0, issued at the start
// tick, origin scenario prologue.
records::QueuedWorldCommand scenario_prologue_command(const sim::WorldSetup& setup);

}  // namespace velmora::app
