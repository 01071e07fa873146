#include "ground/ground_mask.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <iterator>

namespace velmora::sim {

namespace {

// The tiles are compared in blocks this long; a block that differs is walked tile by tile.
constexpr size_t COMPARE_BLOCK = 64;
// The changes remembered: once there are more, the older half is forgotten.
constexpr size_t CHANGES_KEPT = 512;

// Generations are drawn from one count for all masks, so that two masks share a generation only
// when one is a copy of the other, and work kept by generation never meets another mask's.
uint64_t fresh_generation() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

uint8_t GroundMask::material_flags(size_t i) const {
  if (i >= seen_.size()) return 0;
  const TileMaterial m = seen_[i];
  uint8_t f = PRESENT;
  if (is_open(m)) f |= OPEN;
  if (is_solid(m)) f |= SOLID;
  if (is_tunnel_or_chamber(m)) f |= DUG;
  return f;
}

// Reads the material flags of (x, y) and its four sides.
bool GroundMask::clinging(uint32_t x, uint32_t y) const {
  const size_t i = tile_index(x, y);
  if ((flags_[i] & OPEN) == 0) return false;
  return (y + 1 < MAP_HEIGHT && (flags_[i + MAP_WIDTH] & SOLID) != 0) ||
         (y > 0 && (flags_[i - MAP_WIDTH] & SOLID) != 0) ||
         (x > 0 && (flags_[i - 1] & SOLID) != 0) ||
         (x + 1 < MAP_WIDTH && (flags_[i + 1] & SOLID) != 0);
}

// Reads the clinging flags of the eight neighbours and the material flags of the origin and its
// sides.
uint8_t GroundMask::step_bits(uint32_t x, uint32_t y) const {
  const uint8_t origin = flags_[tile_index(x, y)];
  if ((origin & PRESENT) == 0) return 0;
  const auto solid = [&](int64_t sx, int64_t sy) {
    return (flags_[tile_index(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy))] & SOLID) != 0;
  };
  uint8_t bits = 0;
  for (int k = 0; k < 8; ++k) {
    const int64_t nx = int64_t{x} + STEP_DX[k], ny = int64_t{y} + STEP_DY[k];
    if (!in_grid(nx, ny)) continue;
    const uint8_t n = flags_[tile_index(static_cast<uint32_t>(nx), static_cast<uint32_t>(ny))];
    if ((n & CLINGING) == 0) continue;
    if (k >= 4) {
      const bool dug = ((origin | n) & DUG) != 0;
      if (!diagonal_step_allowed(dug, solid(nx, y), solid(x, ny))) continue;
    }
    bits = static_cast<uint8_t>(bits | (1u << k));
  }
  return bits;
}

void GroundMask::build_all() {
  flags_.resize(GRID_CELLS);
  steps_.resize(GRID_CELLS);
  for (size_t i = 0; i < GRID_CELLS; ++i) flags_[i] = material_flags(i);
  // Clinging reads only material flags, so it is added in a pass of its own; the steps read the
  // clinging flags of the neighbours, so they come last.
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
      if (clinging(x, y)) flags_[tile_index(x, y)] |= CLINGING;
    }
  }
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) steps_[tile_index(x, y)] = step_bits(x, y);
  }
}

// A tile's material decides the clinging of the tiles beside it and, through them and the
// diagonal corners, the steps of every tile within two.
void GroundMask::update_around(uint32_t x, uint32_t y) {
  const size_t i = tile_index(x, y);
  flags_[i] = static_cast<uint8_t>(material_flags(i) | (flags_[i] & CLINGING));
  const auto lo = [](uint32_t v, uint32_t r) { return v >= r ? v - r : 0; };
  const auto hi = [](uint32_t v, uint32_t r, uint32_t size) { return std::min(v + r, size - 1); };
  for (uint32_t cy = lo(y, 1); cy <= hi(y, 1, MAP_HEIGHT); ++cy) {
    for (uint32_t cx = lo(x, 1); cx <= hi(x, 1, MAP_WIDTH); ++cx) {
      uint8_t& f = flags_[tile_index(cx, cy)];
      f = static_cast<uint8_t>(clinging(cx, cy) ? f | CLINGING : f & ~CLINGING);
    }
  }
  for (uint32_t cy = lo(y, 2); cy <= hi(y, 2, MAP_HEIGHT); ++cy) {
    for (uint32_t cx = lo(x, 2); cx <= hi(x, 2, MAP_WIDTH); ++cx) {
      steps_[tile_index(cx, cy)] = step_bits(cx, cy);
    }
  }
}

void GroundMask::note_change(size_t i) {
  if (changes_.size() == CHANGES_KEPT) {
    // Forget whole generations only: a generation remembered is one whose every change since is.
    size_t drop = CHANGES_KEPT / 2;
    const uint64_t from = changes_[drop - 1].generation;
    while (drop < changes_.size() && changes_[drop].generation == from) ++drop;
    changes_.erase(changes_.begin(), changes_.begin() + static_cast<ptrdiff_t>(drop));
    changes_from_ = from;
  }
  changes_.push_back(Change{generation_, static_cast<uint32_t>(i)});
}

std::optional<std::span<const GroundMask::Change>> GroundMask::changes_since(
    uint64_t generation) const {
  if (generation == 0 || generation < changes_from_) return std::nullopt;
  const std::span<const Change> all = changes_;
  if (generation == generation_) return all.subspan(all.size());
  if (generation == changes_from_) return all;
  // Generations only grow along a mask's history, so the changes are in generation order; the
  // generation asked about is one of the mask's own only if some change made it.
  const auto first = std::partition_point(
      all.begin(), all.end(), [&](const Change& c) { return c.generation <= generation; });
  if (first == all.begin() || std::prev(first)->generation != generation) return std::nullopt;
  return all.subspan(static_cast<size_t>(first - all.begin()));
}

bool GroundMask::sync(Tiles tiles) {
  if (!built_ || seen_.size() != tiles.size()) {
    seen_.assign(tiles.begin(), tiles.end());
    build_all();
    built_ = true;
    generation_ = fresh_generation();
    changes_.clear();
    changes_from_ = generation_;
    return true;
  }
  const size_t n = tiles.size();
  if (std::memcmp(seen_.data(), tiles.data(), n) == 0) return false;
  generation_ = fresh_generation();
  for (size_t b = 0; b < n; b += COMPARE_BLOCK) {
    const size_t len = std::min(COMPARE_BLOCK, n - b);
    if (std::memcmp(seen_.data() + b, tiles.data() + b, len) == 0) continue;
    for (size_t i = b; i < b + len; ++i) {
      if (seen_[i] == tiles[i]) continue;
      seen_[i] = tiles[i];
      // Cells past the grid are never asked about.
      if (i < GRID_CELLS) {
        update_around(static_cast<uint32_t>(i % MAP_WIDTH), static_cast<uint32_t>(i / MAP_WIDTH));
        note_change(i);
      }
    }
  }
#ifndef NDEBUG
  // The incremental update against the cells worked out afresh, in the order a full build uses.
  for (size_t i = 0; i < GRID_CELLS; ++i) {
    const auto x = static_cast<uint32_t>(i % MAP_WIDTH), y = static_cast<uint32_t>(i / MAP_WIDTH);
    assert((flags_[i] & ~CLINGING) == material_flags(i));
    assert(((flags_[i] & CLINGING) != 0) == clinging(x, y));
  }
  for (size_t i = 0; i < GRID_CELLS; ++i) {
    assert(steps_[i] ==
           step_bits(static_cast<uint32_t>(i % MAP_WIDTH), static_cast<uint32_t>(i / MAP_WIDTH)));
  }
#endif
  return true;
}

void GroundMask::set_tile(std::span<TileMaterial> tiles, size_t i, TileMaterial m) {
  assert(built_ && i < GRID_CELLS && i < tiles.size() && i < seen_.size());
  tiles[i] = m;
  seen_[i] = m;
  generation_ = fresh_generation();
  update_around(static_cast<uint32_t>(i % MAP_WIDTH), static_cast<uint32_t>(i / MAP_WIDTH));
  note_change(i);
}

}  // namespace velmora::sim
