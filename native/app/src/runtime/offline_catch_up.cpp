#include "offline_catch_up.h"

#include <utility>

#include "numeric.h"
#include "session_tick.h"

namespace velmora::app {

sim::OfflineSummary apply_offline(Runner& r, double elapsed_ms) {
  sim::OfflineSummary summary;
  if (!r.ecosystem) {
    summary = r.world.catch_up_offline(elapsed_ms);
  } else {
    sim::World placeholder = r.take_spare_world("apply_offline");
    sim::World active = std::exchange(r.world, std::move(placeholder));
    auto [caught_up, report] =
        sim::Ecosystem::catch_up_offline(*r.ecosystem, std::move(active), elapsed_ms);
    r.spare_world = std::exchange(r.world, std::move(caught_up));
    summary = report;
  }
  if (summary.hours == 0) return summary;

  r.notices.clear();
  record_every_colony_event(r);
  r.snapshot_generation = sat_inc(r.snapshot_generation);
  // Every layer is built afresh: hours of change leave nothing worth comparing.
  auto frame = std::make_shared<const records::FrameSnapshot>(
      build_frame_snapshot(r.world, r.ecosystem ? &*r.ecosystem : nullptr, r.snapshot_generation,
                           {}, nullptr, nullptr, r.frame_scratch));
  observe_frame_changes(r, *frame, causality::frame_activity_fields(*frame));
  r.snapshot_slot.publish(std::move(frame));
  return summary;
}

}  // namespace velmora::app
