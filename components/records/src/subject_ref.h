#pragma once
// The reference to what a world command or a causal record is about.

#include <cstdint>

#include "record_enums.h"

namespace velmora::records {

struct SubjectRef {
  SubjectKind kind = SubjectKind::Ant;
  // Ant: index in the low and generation in the high 32 bits; Tile: x + y * 65536; brood, item
  // and predator: their own number.
  uint64_t id = 0;
  friend bool operator==(const SubjectRef&, const SubjectRef&) = default;
};

}  // namespace velmora::records
