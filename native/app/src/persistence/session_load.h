#pragma once
// A save brought back as the running session, in the steps of a load: the session decoded and
// checked on copies, the new runner, the pace and calendar of its world, one published frame,
// then the time the save lay untouched caught up before anyone sees the colony.

#include <cstdint>
#include <span>

#include "app_data_dir.h"
#include "load_failure.h"
#include "notebook.h"
#include "result.h"
#include "runner.h"
#include "tick/offline.h"

namespace velmora::app {

// What a load hands back beside the runner it installed.
struct LoadedSession {
  terminal_ui::Notebook notebook;  // the terminal's part of the save, restored by the caller
  sim::OfflineSummary away;        // the time away caught up; no hours when none was
};

// Replaces `runner` with the session of `bytes`, or leaves it untouched and says why not. The
// pace is the world's mode's; a Real world's calendar is anchored at the save's time in today's
// local zone and its catch-up replays the observed weather found through `env`. The one frame
// published before the catch-up shows that calendar; a catch-up of whole hours publishes its
// own. A save of layout 0 records no time of writing, so it catches nothing up.
Result<LoadedSession, LoadFailure> load_session(std::span<const uint8_t> bytes, Runner& runner,
                                                const platform::EnvLookup& env);

}  // namespace velmora::app
