#pragma once
// The reference to what a world command or a causal record is about.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "record_enums.h"

namespace velmora::records {

struct SubjectRef {
  SubjectKind kind = SubjectKind::Ant;
  // Ant: index in the low and generation in the high 32 bits; Tile: x + y * 65536; brood, item
  // and predator: their own number.
  uint64_t id = 0;
  friend bool operator==(const SubjectRef&, const SubjectRef&) = default;
  // Kind first, then id: lists of subjects group by kind whatever their ids.
  friend auto operator<=>(const SubjectRef&, const SubjectRef&) = default;
};

}  // namespace velmora::records

// Subjects key the causal store's index. Ids of one kind are often small and dense, and the same
// id recurs across kinds, so both fields go through a full 64-bit mix rather than a plain xor.
template <>
struct std::hash<velmora::records::SubjectRef> {
  size_t operator()(const velmora::records::SubjectRef& s) const noexcept {
    uint64_t x = s.id ^ (static_cast<uint64_t>(s.kind) * 0x9E3779B97F4A7C15ull);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return static_cast<size_t>(x ^ (x >> 31));
  }
};
