/*
 * Turns the World's recent log entries, command receipts and changed tiles into the short lists a
 * frame carries. frame_events first tries to hand out its newest list again, and only when that
 * fails builds a view for each entry that will be shown, oldest first, with the notices at the
 * end. What it needs for that test (the events, the colony and whether notices were mixed in)
 * lives in the scratch between calls, so the same scratch has to be passed each time for lists to
 * be reused.
 */
#include "frame_events.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace velmora::app {

namespace {

using records::EventCategory;
using records::EventView;
using records::ItemFamily;
using records::SharedList;
using sim::WorldEventKind;

EventCategory event_category(WorldEventKind kind) {
  switch (kind) {
    case WorldEventKind::WorkerEclosed:
      return EventCategory::WorkerEclosed;
    case WorldEventKind::AntDied:
      return EventCategory::AntDied;
    case WorldEventKind::QueenDied:
      return EventCategory::QueenDied;
    case WorldEventKind::PredatorArrived:
      return EventCategory::PredatorArrived;
    case WorldEventKind::PredatorDeparted:
      return EventCategory::PredatorDeparted;
    case WorldEventKind::PredatorAttacked:
      return EventCategory::PredatorAttacked;
    case WorldEventKind::PredatorKilledAnt:
      return EventCategory::PredatorKilledAnt;
    case WorldEventKind::PredatorKilled:
      return EventCategory::PredatorKilled;
    case WorldEventKind::FoodSpoiled:
      return EventCategory::FoodSpoiled;
    case WorldEventKind::ColonyExtinct:
      return EventCategory::ColonyExtinct;
    case WorldEventKind::EcosystemExtinct:
      return EventCategory::EcosystemExtinct;
    case WorldEventKind::FoodPlaced:
    case WorldEventKind::FoodHarvested:
    case WorldEventKind::FoodDelivered:
    case WorldEventKind::AmbientFoodCycle:
    case WorldEventKind::FoodPlacementRejected:
    case WorldEventKind::HoneydewProduced:
      return EventCategory::WorldAction;
    // A kind not named above lands here without a compiler warning, so a new kind that needs its
    // own category must be given a case.
    default:
      return EventCategory::ColonyMilestone;
  }
}

EventView event_view(const sim::WorldEvent& e, uint32_t world_colony) {
  EventView v;
  const bool names_ant = e.ant_role != sim::NO_ANT_ROLE;
  // The event's own colony wins, then the colony of the ant it names, and the World's colony is
  // the fallback. That fallback is why frame_events also compares the colony before reusing a
  // list.
  v.colony_id = e.colony ? *e.colony : (names_ant ? e.ant_colony : world_colony);
  if (e.predator_kind != sim::NO_PREDATOR) v.predator_id = e.predator_id;
  if (names_ant) {
    // Packs the row into the low 32 bits and the id into the high 32: row 3 with id 2 gives
    // 8,589,934,595. The id is widened before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    v.subject = records::SubjectRef{records::SubjectKind::Ant,
                                    uint64_t{e.ant.row} | (uint64_t{e.ant.id} << 32)};
  } else if (e.item) {
    v.subject = records::SubjectRef{records::SubjectKind::Item,
                                    records::item_frame_id(ItemFamily::Food, *e.item)};
  }
  v.id = e.seq;
  v.tick = e.tick;
  v.tile = sim::TilePos{e.x, e.y};
  v.code = static_cast<uint16_t>(e.kind);
  v.predator_kind = e.predator_kind;
  v.ant_role = e.ant_role;
  v.cause = e.cause;
  v.category = event_category(e.kind);
  return v;
}

}  // namespace

// A view depends only on its event and the world's colony, so an unchanged window of the log
// without notices shows what the newest list shows.
SharedList<EventView> frame_events(const sim::World& world,
                                   std::span<const records::CommandReceipt> notices,
                                   FrameScratch& scratch) {
  const std::span<const sim::WorldEvent> log = world.events.entries();
  const std::span<const sim::WorldEvent> window =
      log.last(std::min(log.size(), records::FRAME_EVENTS_KEPT));
  RowBuffers<EventView>& buffers = scratch.events;
  if (notices.empty() && scratch.events_reusable && buffers.newer &&
      scratch.events_colony == world.colony_id &&
      std::ranges::equal(window, scratch.events_shown)) {
    return buffers.newer;
  }
  // Notices belong to one frame only, so a list that contains them must not be handed out again,
  // even if the log stands still.
  scratch.events_reusable = notices.empty();
  scratch.events_colony = world.colony_id;
  // Keeps a copy of the events, not the span, so the next call compares against what was shown
  // even after the log has moved on.
  scratch.events_shown.assign(window.begin(), window.end());
  // The list shows the newest FRAME_EVENTS_KEPT of the window followed by the notices, so the
  // views of the older ones are never built.
  const size_t shown = std::min(window.size() + notices.size(), records::FRAME_EVENTS_KEPT);
  // Notices take their places first and events fill the rest. Were the limit 10, 8 events and 5
  // notices would give shown = 10, notices_shown = 5 and the newest 5 events; 12 notices would
  // leave no event. The difference never exceeds the window's size, as last() requires.
  const size_t notices_shown = std::min(notices.size(), shown);
  const auto shared = buffers.next();
  std::vector<EventView>& views = *shared;
  views.reserve(shown);
  for (const sim::WorldEvent& e : window.last(shown - notices_shown)) {
    views.push_back(event_view(e, world.colony_id));
  }
  for (const records::CommandReceipt& n : notices.last(notices_shown)) {
    EventView v;
    // The extra bit marks the id as a notice's, apart from a log event with the same sequence
    // number.
    v.id = n.sequence | records::NOTICE_ID_BIT;
    v.tick = world.site.tick;
    // This field holds a command outcome here but an event kind in event_view, so a reader needs
    // the category to know which.
    v.code = static_cast<uint16_t>(n.code);
    v.category = n.code == records::CommandOutcome::Applied ? EventCategory::CommandApplied
                                                            : EventCategory::CommandRejected;
    views.push_back(v);
  }
  return shared;
}

SharedList<records::TileRect> recent_tile_edits(const sim::World& world,
                                                RowBuffers<records::TileRect>& buffers) {
  const std::span<const sim::TilePos> all = world.changed_tiles.entries();
  const std::span<const sim::TilePos> changed =
      all.last(std::min(all.size(), records::FRAME_TILE_EDITS_KEPT));
  const auto shared_edits = buffers.next();
  std::vector<records::TileRect>& edits = *shared_edits;
  edits.reserve(changed.size());
  // Both corners are the same tile, which makes a rectangle of one tile.
  for (const sim::TilePos& t : changed) edits.push_back(records::TileRect{t.x, t.y, t.x, t.y});
  return shared_edits;
}

}  // namespace velmora::app
