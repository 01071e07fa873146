/*
 * Runs the catch-up on the lone World or on the ecosystem with its active World, then records
 * events and publishes only if hours passed.
 */
#include "offline_catch_up.h"

#include <utility>

#include "session_tick.h"

namespace velmora::app {

sim::OfflineSummary apply_offline(Runner& r, double elapsed_ms) {
  sim::OfflineSummary summary;
  if (!r.ecosystem) {
    summary = r.world.catch_up_offline(elapsed_ms);
  } else {
    r.lend_active_world("apply_offline", [&](sim::World active) {
      // The World is moved into the catch-up and handed back as the lambda's result; the report
      // leaves through the captured summary.
      auto [caught_up, report] =
          sim::Ecosystem::catch_up_offline(*r.ecosystem, std::move(active), elapsed_ms);
      summary = report;
      return std::move(caught_up);
    });
  }
  if (summary.hours == 0) return summary;

  r.notices.clear();
  record_every_colony_event(r);
  // Every layer is built afresh: hours of change leave nothing worth comparing.
  publish_fresh_frame(r, FrameBaselines::Observe, false);
  return summary;
}

}  // namespace velmora::app
