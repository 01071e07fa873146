/*
 * Checks when consecutive frames may hold the very same event list and when a new one must be
 * built. One World and one scratch pass through a series of steps, each building its frame on the
 * frame before. Sharing is judged by comparing the two frames' lists for identity, and content by
 * comparing ids with a frame built with no predecessor.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ecosystem/construction.h"
#include "frame_builder.h"

namespace velmora::app {
namespace {

using records::CommandOutcome;
using records::CommandReceipt;
using records::FrameSnapshot;
using records::rows;
using sim::World;

// An event list is handed out again only while the log's last events, the colony and the absence
// of notices all hold; any change builds a list equal to a build from fresh buffers.
TEST(FrameEvents, EventListIsSharedOnlyWhileItsEventsHold) {
  World w = sim::default_world(7, 1);
  w.events.clear();
  sim::EventPayload p;
  sim::push_event(w.events, 5, sim::WorldEventKind::FoodPlaced, 3, 4, p);
  FrameScratch scratch;
  std::shared_ptr<const FrameSnapshot> last;
  // The old frame stays alive through last until the new one is complete, because the basis only
  // points at it. On the first call that pointer is null.
  const auto build = [&](std::span<const CommandReceipt> notices) {
    last = std::make_shared<const FrameSnapshot>(
        build_frame_snapshot(w, nullptr, 1, notices, FrameBasis::whole(last.get()), scratch));
    return last;
  };
  const auto fresh_ids = [&](std::span<const CommandReceipt> notices) {
    FrameScratch own;
    std::vector<std::pair<uint64_t, std::optional<uint32_t>>> ids;
    const FrameSnapshot f = build_frame_snapshot(w, nullptr, 1, notices, FrameBasis::whole(), own);
    for (const records::EventView& v : rows(f.events)) ids.emplace_back(v.id, v.colony_id);
    return ids;
  };
  const auto ids = [](const FrameSnapshot& f) {
    std::vector<std::pair<uint64_t, std::optional<uint32_t>>> out;
    for (const records::EventView& v : rows(f.events)) out.emplace_back(v.id, v.colony_id);
    return out;
  };
  const std::vector<CommandReceipt> notice = {CommandReceipt{"text", 1, CommandOutcome::Applied}};
  const auto first = build({});
  struct Step {
    const char* name;
    std::function<void()> change;
    bool with_notice;
    bool shared;
  };
  // Changes accumulate from step to step. The in-place edit keeps the number of events the same
  // and touches neither an id nor the colony, so only the sharing check can notice it. The step
  // after the notice has none itself, but its predecessor's list was built with one and cannot be
  // reused.
  const Step steps[] = {
      {"nothing changed", [] {}, false, true},
      {"an event pushed", [&] { sim::push_event(w.events, 6, sim::WorldEventKind::Pop100, 1, 2); },
       false, false},
      {"unchanged again", [] {}, false, true},
      {"an event changed in place", [&] { w.events.back().value = 9; }, false, false},
      {"a notice", [] {}, true, false},
      {"after a notice", [] {}, false, false},
      {"the colony renumbered", [&] { w.colony_id += 1; }, false, false},
  };
  // Holding the previous frame keeps its list allocated, so a new list cannot land at the same
  // address and pass for a shared one.
  std::shared_ptr<const FrameSnapshot> before = first;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.change();
    const std::span<const CommandReceipt> notices =
        s.with_notice ? std::span<const CommandReceipt>(notice) : std::span<const CommandReceipt>{};
    const auto now = build(notices);
    EXPECT_EQ(now->events == before->events, s.shared);
    EXPECT_EQ(ids(*now), fresh_ids(notices));
    before = now;
  }
}

}  // namespace
}  // namespace velmora::app
