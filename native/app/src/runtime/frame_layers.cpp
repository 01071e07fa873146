/*
 * Produces the grid layers of a frame and avoids copying those that have not changed. World grids
 * are compared with the previous frame's windows and either shared or copied into a recycled
 * buffer; activity is summed from the frame's ant views and topology is searched from the tiles.
 * The scratch keeps the working grids between builds, and the activity grid must be all zero again
 * whenever activity_layer returns. build_layers does this full work, while take_layers only passes
 * on another frame's arrays.
 */
#include "frame_layers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "field_window.h"
#include "numeric.h"

namespace velmora::app {

namespace {

using records::AntView;
using records::DormantPheromones;
using records::FieldWindow;
using records::FrameSnapshot;
using records::SharedList;
using sim::Activity;
using sim::TileMaterial;

// share_field_window, with a layer that changed copied into a buffer of `buffers` that no frame
// holds any more.
template <class T>
FieldWindow<T> share_or_refill_window(std::span<const T> grid, const FieldWindow<T>& previous,
                                      uint16_t w, uint16_t h, RowBuffers<T>& buffers) {
  // The comparison comes before next(), so an unchanged layer uses up no buffer. With no previous
  // window the layer is always copied.
  if (previous && window_matches(grid, *previous, w, h)) return previous;
  std::shared_ptr<std::vector<T>> rows = buffers.next();
  copy_field_window_into(grid, w, h, *rows);
  return rows;
}

// An ant's cell for the activity layer: floor of an eighth, inside the grid.
uint32_t activity_axis(float eighths, uint32_t size) {
  // Position 17 gives 2.125 and so cell 2; position -3 gives -0.375, floored to -1 and clamped to
  // cell 0. Ants outside the grid therefore count toward its edge cells.
  const int64_t t = sat_cast<int64_t>(std::floor(eighths * 0.125f));
  return static_cast<uint32_t>(std::clamp<int64_t>(t, 0, int64_t{size} - 1));
}

FieldWindow<float> activity_layer(std::span<const AntView> ants, const FieldWindow<float>& previous,
                                  uint16_t w, uint16_t h, FrameScratch& scratch) {
  std::vector<float>& grid = scratch.activity;
  // Fills the grid only when its size is wrong, as on first use. Later builds rely on the reset at
  // the end of this function, which clears just the visited cells.
  if (grid.size() != sim::GRID_CELLS) grid.assign(sim::GRID_CELLS, 0.0f);
  scratch.touched.clear();
  for (const AntView& v : ants) {
    const size_t i = sim::tile_index(activity_axis(v.position_px.x, sim::MAP_WIDTH),
                                     activity_axis(v.position_px.y, sim::MAP_HEIGHT));
    // Every weight is above zero, so a zero cell has not been visited in this build.
    if (grid[i] == 0.0f) scratch.touched.push_back(static_cast<uint32_t>(i));
    grid[i] += activity_weight(v.activity);
  }
  // Scaling waits until all ants are summed. Two digging ants and an idle one give 2.35 / 3, about
  // 0.78; four digging ants give 1.33, capped at 1. Each cell must be in `touched` just once, or
  // it would be divided twice.
  for (uint32_t i : scratch.touched) grid[i] = std::min(grid[i] / 3.0f, 1.0f);
  FieldWindow<float> window =
      share_or_refill_window<float>(grid, previous, w, h, scratch.float_windows[10]);
  // Must follow the copy into the window, which reads these cells. A cell left above zero would
  // carry over into the next build and never be listed as touched there.
  for (uint32_t i : scratch.touched) grid[i] = 0.0f;
  return window;
}

bool is_open(std::span<const TileMaterial> tiles, size_t i) {
  // A tile past the end of a short grid counts as closed, so the search never enters it.
  if (i >= tiles.size()) return false;
  const TileMaterial m = tiles[i];
  return m == TileMaterial::Air || m == TileMaterial::Tunnel || m == TileMaterial::Chamber;
}

// Breadth-first steps from the open border of the whole grid through open tiles, scaled by the
// largest distance reached; unreached cells are 0. Distances saturate at 65,535, which also
// marks a cell as unreached.
FieldWindow<float> topology_layer(std::span<const TileMaterial> tiles, uint16_t w, uint16_t h,
                                  FrameScratch& scratch) {
  constexpr uint32_t UNREACHED = std::numeric_limits<uint32_t>::max();
  constexpr uint32_t U16_MAX = 65'535;
  std::vector<uint32_t>& dist = scratch.distance;
  std::vector<uint32_t>& queue = scratch.queue;
  dist.assign(sim::GRID_CELLS, UNREACHED);
  // The queue is read by a moving head and never popped, so after the search it lists every
  // reached cell. The maximum below is taken from it instead of from the whole grid.
  queue.clear();
  queue.reserve(sim::GRID_CELLS);
  const uint32_t W = sim::MAP_WIDTH;
  const uint32_t H = sim::MAP_HEIGHT;
  for (uint32_t y = 0; y < H; ++y) {
    for (uint32_t x = 0; x < W; ++x) {
      // Only cells on the four edges can be starting points, and those that are open get distance
      // 0.
      if (y != 0 && y != H - 1 && x != 0 && x != W - 1) continue;
      const size_t i = sim::tile_index(x, y);
      if (!is_open(tiles, i)) continue;
      dist[i] = 0;
      queue.push_back(static_cast<uint32_t>(i));
    }
  }
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t i = queue[head];
    const uint32_t x = i % W;
    const uint32_t y = i / W;
    const uint32_t next = dist[i] + 1;
    // The distance is set when a cell is queued, not when it is read, so no cell is queued twice.
    // Cells are read in order of distance, which makes the first distance found the shortest.
    const auto visit = [&](uint32_t j) {
      if (dist[j] != UNREACHED || !is_open(tiles, j)) return;
      dist[j] = next;
      queue.push_back(j);
    };
    // The column checks stop a step from wrapping: i - 1 at x = 0 would be the last cell of the
    // row above.
    if (x > 0) visit(i - 1);
    if (x + 1 < W) visit(i + 1);
    if (y > 0) visit(i - W);
    if (y + 1 < H) visit(i + W);
  }
  uint32_t m = 0;
  for (uint32_t i : queue) {
    if (dist[i] < U16_MAX) m = std::max(m, dist[i]);
  }
  // The floor of 1 avoids dividing zero by zero when nothing beyond the edge cells was reached.
  // With a largest distance of 40, a cell 10 steps in becomes 0.25.
  const float scale = static_cast<float>(std::max(m, 1u));
  std::shared_ptr<std::vector<float>> rows = scratch.topology_window.next();
  std::vector<float>& out = *rows;
  out.assign(size_t{w} * h, 0.0f);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      // Reads the whole grid's distances by window coordinates, so w and h must not exceed the
      // grid's width and height. The maximum may lie outside the window, in which case no value
      // here reaches 1.
      const uint32_t d = dist[sim::tile_index(x, y)];
      if (d < U16_MAX) out[size_t{y} * w + x] = static_cast<float>(d) / scale;
    }
  }
  return rows;
}

// The World's own grids, each the previous frame's window when unchanged.
void build_world_layers(const sim::World& world, const FrameSnapshot* previous, FrameSnapshot& f,
                        FrameScratch& scratch) {
  const sim::SharedSite& site = world.site;
  const uint16_t w = f.width;
  const uint16_t h = f.height;
  const bool same_shape = previous && previous->width == w && previous->height == h;
  const std::span<const TileMaterial> tiles(site.tiles);
  // Stays true unless the previous tile window is shared; the topology step below reads it to
  // choose between a new search and the previous array.
  bool tiles_copied = true;
  if (same_shape && previous->tiles && window_matches(tiles, *previous->tiles, w, h)) {
    f.tiles = previous->tiles;
    tiles_copied = false;
  } else {
    std::shared_ptr<std::vector<TileMaterial>> rows = scratch.tiles_window.next();
    copy_field_window_into(tiles, w, h, *rows);
    f.tiles = std::move(rows);
  }
  // Stands in for a missing previous frame, so that the layers below find an unset window and copy
  // instead of each testing for null.
  const FrameSnapshot empty;
  const FrameSnapshot& prev = previous ? *previous : empty;
  size_t next_buffers = 0;
  // Each call takes the next set of float buffers, and the ten calls below use 0 to 9.
  // activity_layer uses number 10 by its literal index, so adding a layer here means moving that
  // index too.
  const auto layer = [&](std::span<const float> grid, FieldWindow<float> FrameSnapshot::*member) {
    f.*member =
        share_or_refill_window(grid, prev.*member, w, h, scratch.float_windows[next_buffers++]);
  };
  layer(site.moisture, &FrameSnapshot::moisture);
  layer(site.fields.temperature, &FrameSnapshot::temperature);
  layer(site.fields.oxygen, &FrameSnapshot::oxygen);
  layer(site.fields.carbon_dioxide, &FrameSnapshot::carbon_dioxide);
  layer(site.fields.soil_stress, &FrameSnapshot::soil_stress);
  layer(site.fields.organic_load, &FrameSnapshot::organic_load);
  layer(site.fields.microbial_pressure, &FrameSnapshot::microbial_pressure);
  layer(world.trail.values, &FrameSnapshot::pheromone_trail);
  layer(world.alarm.values, &FrameSnapshot::pheromone_alarm);
  layer(world.nest.values, &FrameSnapshot::pheromone_nest);
  // The ant views must already be in the frame, since activity is made from them and not from the
  // World's ants.
  f.activity = activity_layer(records::rows(f.ants), prev.activity, w, h, scratch);
  if (tiles_copied || !previous || !previous->topology_depth) {
    f.topology_depth = topology_layer(tiles, w, h, scratch);
  } else {
    f.topology_depth = previous->topology_depth;
  }
  f.flooded =
      share_or_refill_window<uint8_t>(site.flood_flags, prev.flooded, w, h, scratch.flooded_window);
}

// The dormant pheromone grids are kept whole; each is the previous frame's array of the same
// colony when its values did not change.
SharedList<DormantPheromones> dormant_pheromones(const std::vector<const sim::Colony*>& by_id,
                                                 const FrameSnapshot* previous,
                                                 RowBuffers<DormantPheromones>& buffers) {
  const auto shared = buffers.next();
  std::vector<DormantPheromones>& out = *shared;
  out.reserve(by_id.size());
  for (const sim::Colony* c : by_id) {
    DormantPheromones p;
    p.colony_id = c->colony_id;
    FieldWindow<float> prev_trail;
    FieldWindow<float> prev_alarm;
    if (previous) {
      // Matches by id and not by position, because the set of dormant colonies can differ between
      // frames. A colony without a match keeps unset windows and has nothing to share.
      for (const DormantPheromones& q : records::rows(previous->dormant_pheromones)) {
        if (q.colony_id != c->colony_id) continue;
        prev_trail = q.trail;
        prev_alarm = q.alarm;
        break;
      }
    }
    p.trail = share_whole_grid<float>(c->trail.values, prev_trail);
    p.alarm = share_whole_grid<float>(c->alarm.values, prev_alarm);
    out.push_back(std::move(p));
  }
  return shared;
}

}  // namespace

float activity_weight(Activity a) {
  switch (a) {
    case Activity::Idle:
    case Activity::Wander:
      return 0.35f;
    case Activity::SurfaceSearch:
    case Activity::ReturnHome:
    case Activity::FindDigSite:
      return 0.6f;
    case Activity::FindBrood:
    case Activity::PlaceBrood:
    case Activity::FindCorpse:
      return 0.7f;
    case Activity::Feed:
    case Activity::Unload:
    case Activity::FeedLarva:
      return 0.8f;
    case Activity::CarryBrood:
    case Activity::Dig:
    case Activity::CarrySpoil:
    case Activity::CarryCorpse:
    case Activity::Ventilate:
    case Activity::Hygiene:
    case Activity::Allogrooming:
      return 1.0f;
  }
  // Reached only by a value that is none of the enumerators. With no default case above, compilers
  // can warn when a new activity lacks a weight.
  return 0.35f;
}

void build_layers(const sim::World& world, const std::vector<const sim::Colony*>& dormant_by_id,
                  const FrameSnapshot* previous, FrameScratch& scratch, FrameSnapshot& f) {
  build_world_layers(world, previous, f, scratch);
  f.dormant_pheromones = dormant_pheromones(dormant_by_id, previous, scratch.dormant_pheromones);
}

void take_layers(const FrameSnapshot& source, FrameSnapshot& f) {
  // Copies the shared pointers, not the grids. A float layer missing from FRAME_FLOAT_LAYERS would
  // not be carried over here.
  for (auto member : records::FRAME_FLOAT_LAYERS) f.*member = source.*member;
  f.flooded = source.flooded;
  f.tiles = source.tiles;
  f.dormant_pheromones = source.dormant_pheromones;
}

}  // namespace velmora::app
