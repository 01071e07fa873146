#include "frame_builder.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "charts.h"
#include "frame_colony_facts.h"
#include "frame_events.h"
#include "frame_layers.h"
#include "frame_rows.h"

namespace velmora::app {

namespace {

using records::FrameSnapshot;

// Empties the frame before last when nothing but the scratch holds it any more, so that its lists
// are free for this build to refill in place.
void release_frame_before_last(FrameScratch& scratch) {
  if (scratch.older_frame && scratch.older_frame.use_count() == 1) {
    // The count fell to one when the last other holder let go; the fence orders its reads of the
    // frame before the writes of this build.
    std::atomic_thread_fence(std::memory_order_acquire);
    *scratch.older_frame = FrameSnapshot{};
  }
}

// The label every frame of this scratch shares, made on the first build.
const std::shared_ptr<const std::string>& species_label(FrameScratch& scratch) {
  if (!scratch.species)
    scratch.species = std::make_shared<const std::string>(records::FRAME_SPECIES);
  return scratch.species;
}

void put_identity(const sim::World& world, uint64_t generation, FrameSnapshot& f) {
  f.colony_id = world.colony_id;
  f.width = world.map_width;
  f.height = world.map_height;
  f.landscape = world.site.landscape;
  f.tick = world.site.tick;
  f.generation = generation;
}

// A whole frame builds its events, layers, nest surroundings and tile edits from the World.
void build_whole_parts(const sim::World& world, std::span<const records::CommandReceipt> notices,
                       const FrameSnapshot* previous, FrameScratch& scratch, FrameSnapshot& f) {
  f.events = frame_events(world, notices, scratch);
  build_layers(world, scratch.colonies_by_id, previous, scratch, f);
  put_nest_surroundings(world, f);
  f.recent_tile_edits = recent_tile_edits(world, scratch.tile_edits);
}

// A frame read only for its changes takes over what its readers do not look at: the layers are
// watched through the World's grids, and the events and tile edits are read only in a call's last
// frame. Only a chart sample reads the nest's surroundings; on other ticks they stay zero.
void take_unread_parts(const sim::World& world, const FrameSnapshot& source, FrameSnapshot& f) {
  f.events = source.events;
  take_layers(source, f);
  if (world.site.tick % CHART_SAMPLE_TICKS == 0) put_nest_surroundings(world, f);
  f.recent_tile_edits = source.recent_tile_edits;
}

}  // namespace

std::shared_ptr<const FrameSnapshot> share_frame(FrameSnapshot frame, FrameScratch& scratch) {
  std::shared_ptr<FrameSnapshot> shared;
  if (scratch.older_frame && scratch.older_frame.use_count() == 1) {
    std::atomic_thread_fence(std::memory_order_acquire);
    shared = std::move(scratch.older_frame);
    *shared = std::move(frame);
  } else {
    shared = std::make_shared<FrameSnapshot>(std::move(frame));
  }
  scratch.older_frame = std::move(scratch.newer_frame);
  scratch.newer_frame = shared;
  return shared;
}

FrameSnapshot build_frame_snapshot(const sim::World& world, const sim::EcosystemSession* ecosystem,
                                   uint64_t generation,
                                   std::span<const records::CommandReceipt> notices,
                                   FrameBasis basis, FrameScratch& scratch) {
  release_frame_before_last(scratch);
  FrameSnapshot f;
  const std::span<const sim::Colony> dormant =
      ecosystem ? std::span<const sim::Colony>(ecosystem->dormant_colonies)
                : std::span<const sim::Colony>{};
  const std::shared_ptr<const std::string>& label = species_label(scratch);
  f.species = label;
  put_identity(world, generation, f);
  put_frame_rows(world, dormant, label, basis.mode(), scratch, f);
  put_calendar_and_weather(world, f);
  put_colony_facts(world, f);
  order_colonies_by_id(dormant, scratch.colonies_by_id);
  f.colony_roster = colony_roster(scratch.colonies_by_id, scratch.roster);
  switch (basis.mode()) {
    case FrameMode::Whole:
      build_whole_parts(world, notices, basis.previous(), scratch, f);
      break;
    case FrameMode::ChangesOnly:
      take_unread_parts(world, *basis.previous(), f);
      break;
  }
  return f;
}

}  // namespace velmora::app
