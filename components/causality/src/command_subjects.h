#pragma once
// What the causal records of a world command are about: the one subject it acts on (an entity,
// a tile or the colony) and the subjects it also touches (a destination tile, the other tiles of
// a rectangle, the colony). The runner asks when it queues a command and again when it applies
// one, so a why question about any of them finds the command's records.

#include <cstdint>
#include <vector>

#include "subject_ref.h"
#include "world_command.h"

namespace velmora::causality {

// A rectangle names its first corner as the subject and at most this many further tiles, so the
// record of any rectangle command names no more tiles than one such command may touch.
inline constexpr uint32_t MAX_RELATED_RECT_TILES = 4095;

struct CommandSubjects {
  records::SubjectRef subject;
  std::vector<records::SubjectRef> related;  // in the command's own order, unnormalised
};

// A tile's subject id: x in bits 0 to 15, y in bits 16 to 31.
constexpr records::SubjectRef tile_subject(uint16_t x, uint16_t y) {
  return {records::SubjectKind::Tile, uint64_t{x} + uint64_t{65536} * uint64_t{y}};
}

// Pure: reads nothing but its arguments and cannot fail.
CommandSubjects command_subjects(const records::WorldCommand& command, uint32_t colony_id);

}  // namespace velmora::causality
