#pragma once
// Answers of the ants' path search, kept by everything an answer depends on: the start, the
// target and the generation of the ground mask searched. Generations are never shared by masks
// with different answers, so an entry whose three keys match is the search's answer, whichever
// ant asked and whenever. Ants crowding one gallery toward one target, or stepping back and forth,
// ask the same question many times between changes of the ground.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/tiles.h"

namespace velmora::sim {

class PathCache {
 public:
  // Direct-mapped: a new answer takes the slot of its start and target.
  static constexpr size_t SLOTS = 2048;
  static_assert(std::has_single_bit(SLOTS));

  // True, with the kept answer in `step`, when one is kept.
  bool find(uint64_t generation, TilePos start, TilePos target,
            std::optional<TilePos>& step) const {
    if (slots_.empty() || generation == 0) return false;
    const Slot& s = slots_[slot_of(start, target)];
    if (s.generation != generation || s.start != pack(start) || s.target != pack(target)) {
      return false;
    }
    step = s.has_step != 0 ? std::optional<TilePos>{s.step} : std::nullopt;
    return true;
  }

  void put(uint64_t generation, TilePos start, TilePos target, std::optional<TilePos> step) {
    // A mask never synced answers nothing worth keeping.
    if (generation == 0) return;
    if (slots_.empty()) slots_.assign(SLOTS, Slot{});
    Slot& s = slots_[slot_of(start, target)];
    s.generation = generation;
    s.start = pack(start);
    s.target = pack(target);
    s.step = step.value_or(TilePos{});
    s.has_step = step ? 1 : 0;
  }

 private:
  struct Slot {
    uint64_t generation = 0;  // 0: empty
    uint32_t start = 0;
    uint32_t target = 0;
    TilePos step{};
    uint8_t has_step = 0;
  };

  static uint32_t pack(TilePos t) { return uint32_t{t.x} | uint32_t{t.y} << 16; }
  static size_t slot_of(TilePos start, TilePos target) {
    const uint64_t key = uint64_t{pack(start)} | uint64_t{pack(target)} << 32;
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - std::countr_zero(SLOTS)));
  }

  std::vector<Slot> slots_;
};

}  // namespace velmora::sim
