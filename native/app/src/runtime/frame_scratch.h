#pragma once
// The buffers a frame build keeps between builds, so that a settled tick's frame is built without
// touching the heap.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/enums.h"
#include "frame_snapshot.h"
#include "stores/world_events.h"
#include "world/colony_fields.h"

namespace velmora::app {

// The buffers of one of a frame's lists, from the last two builds. A build takes the older one
// back when nothing else holds it any more (the frame it went into has been replaced and no
// reader kept it), so that on a settled tick the lists are refilled in place. Only buffers made
// here are ever refilled: a frame from anywhere else is never written to.
template <class T>
struct RowBuffers {
  std::shared_ptr<std::vector<T>> older;
  std::shared_ptr<std::vector<T>> newer;

  // A list to fill for the frame being built: empty, or with `keep_rows` the rows of the frame
  // before last when its buffer is taken back, for a caller that overwrites rows in place and
  // trims the list to its own length afterwards.
  std::shared_ptr<std::vector<T>> next(bool keep_rows = false) {
    std::shared_ptr<std::vector<T>> rows;
    if (older && older.use_count() == 1) {
      // The count fell to one when the last other holder let go; the fence orders its reads of
      // the list before the writes of this build.
      std::atomic_thread_fence(std::memory_order_acquire);
      rows = std::move(older);
      if (!keep_rows) rows->clear();
    } else {
      rows = std::make_shared<std::vector<T>>();
    }
    older = std::move(newer);
    newer = rows;
    return rows;
  }
};

// Work buffers of the frame build, owned by the caller (the runner) and kept between builds so
// that a build allocates no grid. The activity grid is all zero between builds: a build resets
// only the cells it touched.
struct FrameScratch {
  std::vector<float> activity;
  std::vector<uint32_t> touched;
  std::vector<uint32_t> distance;
  std::vector<uint32_t> queue;

  // The lists of the last frames, and the species label the active colony's ant views share.
  RowBuffers<records::AntView> ants;
  RowBuffers<records::BroodRow> brood;
  RowBuffers<records::ItemRow> items;
  RowBuffers<records::PredatorRow> predators;
  RowBuffers<records::EventView> events;
  // The log events the newest event list was built from, when it was built without notices: a
  // build that finds the same events and no notices hands that list out again.
  std::vector<sim::WorldEvent> events_shown;
  uint32_t events_colony = 0;
  bool events_reusable = false;
  RowBuffers<records::TileRect> tile_edits;
  RowBuffers<records::ColonyBrief> roster;
  RowBuffers<records::DormantPheromones> dormant_pheromones;
  // The buffers of the layers cut from the World's grids, taken back like the lists' buffers, so
  // that a frame whose layers changed copies them into memory the build before last used: the
  // ten float grids in the order they are built, then the activity layer; the topology depth,
  // the flooded flags and the tiles.
  std::array<RowBuffers<float>, 11> float_windows;
  RowBuffers<float> topology_window;
  RowBuffers<uint8_t> flooded_window;
  RowBuffers<sim::TileMaterial> tiles_window;
  std::shared_ptr<const std::string> species;
  // The label the dormant colonies' ant views share: a label of their own, made once.
  std::shared_ptr<const std::string> dormant_species;
  // The dormant colonies by ascending id, refilled by each build.
  std::vector<const sim::Colony*> colonies_by_id;
  // The last two frames `share_frame` handed out, taken back like the lists' buffers. A build
  // empties the older one first when nothing else holds it, so that its lists are free again.
  std::shared_ptr<records::FrameSnapshot> older_frame;
  std::shared_ptr<records::FrameSnapshot> newer_frame;
};

}  // namespace velmora::app
