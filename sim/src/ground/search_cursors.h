#pragma once
// Nearest-tile searches of one pass that many items make from the same few tiles, each search
// going on from where the last one from its start stopped instead of from the start again.
//
// That gives the first accepted tile in the search order, as a search from scratch would, only
// when the pass's acceptance never takes a tile back: a tile turned away once stays turned away
// for the rest of the pass (a tile whose count only rises, against a fixed room). The tile last
// found from a start is asked again first; once it is turned away, the walk goes on past it.
// So the searches of a pass cost the tiles they meet once per start, however many items search
// from it: a stack of items on one tile walks its surroundings once.
//
// A search from a start inside the rectangle that meets every other tile of it and takes none,
// while it turns the start away too, has shown that no tile of the rectangle takes an item for
// the rest of the pass; every later search, from any start, then finds nothing at once. So a
// crowd with no room left anywhere walks the rectangle once, not once per crowded tile.
//
// Many crowded tiles far from the room left would still each walk the tiles between. Once the
// searches of a pass have met a sixteenth of the rectangle's tiles, the tiles that still take an
// item are indexed (RoomIndex), and every later search from inside the rectangle is answered from
// the index: the same tile, at a cost that no longer grows with the distance walked. Building it
// reads every tile once, in row order, which a pass that walks this much soon repays.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/tiles.h"
#include "ground/room_index.h"
#include "ground/search_order.h"

namespace velmora::sim {

class SearchCursors {
 public:
  // Starts a pass over the rectangle 0..w-1 by 0..h-1: no start has searched yet.
  void begin(uint32_t w, uint32_t h) {
    if (slot_.size() != GRID_CELLS) slot_.assign(GRID_CELLS, 0);
    w_ = w;
    h_ = h;
    none_left_ = false;
    indexed_ = false;
    met_ = 0;
  }

  // The first tile after `start` in its search order (see SearchOrder) that `accept` takes,
  // given that every tile it turned away earlier in the pass it would still turn away.
  template <typename Accept>
  std::optional<TilePos> nearest(TilePos start, Accept accept) {
    if (none_left_) return std::nullopt;
    Cursor& c = cursor_of(start);
    if (c.found && accept(*c.found)) return c.found;
    c.found.reset();
    if (!indexed_ && met_ > area() / INDEX_AFTER) {
      index_.build(w_, h_, accept);
      indexed_ = true;
    }
    if (indexed_ && in_rectangle(start)) {
      c.found = index_.nearest(start, accept);
      if (!c.found) none_left_ = !accept(start);
      return c.found;
    }
    while (const std::optional<TilePos> t = c.order.next()) {
      ++met_;
      if (accept(*t)) {
        c.found = t;
        return c.found;
      }
    }
    none_left_ = in_rectangle(start) && !accept(start);
    return std::nullopt;
  }

  // Whether the pass's searches from inside the rectangle are answered from the index by now.
  bool indexed() const { return indexed_; }

  // Ends the pass; the buffers stay for the next.
  void end() {
    for (const Cursor& c : cursors_) {
      if (in_grid(c.start.x, c.start.y)) slot_[tile_index(c.start.x, c.start.y)] = 0;
    }
    cursors_.clear();
    off_grid_.clear();
    if (indexed_) index_.clear();
    indexed_ = false;
  }

 private:
  struct Cursor {
    TilePos start;
    SearchOrder order;
    std::optional<TilePos> found;
  };

  // The index is built once the cursors have met this fraction of the rectangle's tiles.
  static constexpr uint64_t INDEX_AFTER = 16;

  uint64_t area() const { return uint64_t{std::min(w_, MAP_WIDTH)} * std::min(h_, MAP_HEIGHT); }

  bool in_rectangle(TilePos t) const {
    return t.x < std::min(w_, MAP_WIDTH) && t.y < std::min(h_, MAP_HEIGHT);
  }

  Cursor& cursor_of(TilePos start) {
    if (in_grid(start.x, start.y)) {
      uint32_t& slot = slot_[tile_index(start.x, start.y)];
      if (slot == 0) {
        cursors_.push_back(Cursor{start, SearchOrder(start, w_, h_), std::nullopt});
        slot = static_cast<uint32_t>(cursors_.size());
      }
      return cursors_[slot - 1];
    }
    // Starts off the grid, which no valid world has, are looked up one by one.
    for (const uint32_t i : off_grid_) {
      if (cursors_[i].start == start) return cursors_[i];
    }
    off_grid_.push_back(static_cast<uint32_t>(cursors_.size()));
    cursors_.push_back(Cursor{start, SearchOrder(start, w_, h_), std::nullopt});
    return cursors_.back();
  }

  // Per grid cell, the index + 1 of the cursor starting there, or 0.
  std::vector<uint32_t> slot_;
  std::vector<Cursor> cursors_;
  std::vector<uint32_t> off_grid_;  // indices of the cursors whose starts lie off the grid
  uint32_t w_ = 0;
  uint32_t h_ = 0;
  // Some search of the pass has shown that no tile of the rectangle takes an item.
  bool none_left_ = false;
  uint64_t met_ = 0;  // tiles the cursors of the pass have met
  RoomIndex index_;
  bool indexed_ = false;  // the index answers the pass's searches from inside the rectangle
};

}  // namespace velmora::sim
