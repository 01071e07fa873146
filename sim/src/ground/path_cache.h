#pragma once
// Answers of the ants' path search, kept by everything an answer depends on: the start, the
// target and the steps of the tiles the search expanded. An answer is kept with the generation of
// the ground mask searched and the rectangle holding the expanded tiles; it stays the search's
// answer, whichever ant asks and whenever, while no tile whose material decides the steps inside
// that rectangle has changed since. Ants crowding one gallery toward one target, following each
// other along it or stepping back and forth, ask the same question many times, and a dig in one
// gallery leaves the answers kept in the others standing.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/tiles.h"
#include "ground/ground_mask.h"

namespace velmora::sim {

// The rectangle of tiles whose steps a search read, corners included.
struct SearchArea {
  uint16_t x0 = 0;
  uint16_t y0 = 0;
  uint16_t x1 = 0;
  uint16_t y1 = 0;

  static SearchArea at(TilePos t) { return {t.x, t.y, t.x, t.y}; }
  void add(uint16_t x, uint16_t y) {
    x0 = x < x0 ? x : x0;
    x1 = x > x1 ? x : x1;
    y0 = y < y0 ? y : y0;
    y1 = y > y1 ? y : y1;
  }
  // Whether a change of the tile at cell i can move the steps of a tile inside.
  bool moved_by_change_at(size_t i) const {
    const auto x = static_cast<uint32_t>(i % MAP_WIDTH), y = static_cast<uint32_t>(i / MAP_WIDTH);
    constexpr uint32_t R = GroundMask::CHANGE_REACH;
    return x + R >= x0 && x <= x1 + R && y + R >= y0 && y <= y1 + R;
  }
};

class PathCache {
 public:
  // Direct-mapped: a new answer takes the slot of its start and target. Room for the questions of
  // a few hundred ticks of a colony's searchers, so that an ant following another along a gallery
  // still finds the answers the first one was given.
  static constexpr size_t SLOTS = 8192;
  static_assert(std::has_single_bit(SLOTS));

  // True, with the kept answer in `step`, when one is kept that still holds on `ground`.
  bool find(const GroundMask& ground, TilePos start, TilePos target, std::optional<TilePos>& step) {
    const uint64_t generation = ground.generation();
    if (slots_.empty() || generation == 0) return false;
    Slot& s = slots_[slot_of(start, target)];
    if (s.generation == 0 || s.start != pack(start) || s.target != pack(target)) return false;
    if (s.generation != generation) {
      const SearchArea area = s.area;
      if (ground.any_change_since(s.generation,
                                  [&](size_t i) { return area.moved_by_change_at(i); })) {
        return false;
      }
      // Checked against every change so far: the next question need not look at them again.
      s.generation = generation;
    }
    step = s.has_step != 0 ? std::optional<TilePos>{s.step} : std::nullopt;
    return true;
  }

  void put(const GroundMask& ground, TilePos start, TilePos target, std::optional<TilePos> step,
           SearchArea area) {
    // A mask never synced answers nothing worth keeping.
    if (ground.generation() == 0) return;
    if (slots_.empty()) slots_.assign(SLOTS, Slot{});
    Slot& s = slots_[slot_of(start, target)];
    s.generation = ground.generation();
    s.start = pack(start);
    s.target = pack(target);
    s.step = step.value_or(TilePos{});
    s.has_step = step ? 1 : 0;
    s.area = area;
  }

 private:
  struct Slot {
    uint64_t generation = 0;  // 0: empty
    uint32_t start = 0;
    uint32_t target = 0;
    TilePos step{};
    SearchArea area{};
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
