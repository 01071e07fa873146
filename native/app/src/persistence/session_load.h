#pragma once
// A save brought back as the running session, in the steps of a load: the session decoded and
// checked on copies, the new runner, the pace and calendar of its world, one published frame,
// then the time the save lay untouched caught up before anyone sees the colony. Every step works
// on the new session beside the running one, which is replaced only once all of them succeeded.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "app_data_dir.h"
#include "load_failure.h"
#include "notebook.h"
#include "process_memory.h"
#include "result.h"
#include "runner.h"
#include "tick/offline.h"

namespace velmora::app {

// What a load hands back beside the runner it installed.
struct LoadedSession {
  terminal_ui::Notebook notebook;  // the terminal's part of the save, restored by the caller
  sim::OfflineSummary away;        // the time away caught up; no hours when none was
};

// The steps of a load, in their order.
enum class LoadStep : uint8_t {
  Decode = 0,        // the save decoded and checked
  BuildRunner = 1,   // the new runner and its spare World
  PublishFrame = 2,  // the pace and calendar, then the first frame and the change baselines
  CatchUp = 3,       // the time away, with its own frame
};

// Told as each step of a load begins; the program passes none. A test makes a step fail by
// throwing from it or by making the memory the step asks for run out.
using LoadStepObserver = std::function<void(LoadStep)>;

// How much memory the process holds now (platform::memory_held); a test hands a figure.
using MemoryReading = std::function<uint64_t()>;

// The failure a load reports when memory runs out after the save was decoded.
inline constexpr std::string_view LOAD_OUT_OF_MEMORY =
    "not enough memory to build the loaded session";

// Replaces `runner` with the session of `bytes`, or leaves it untouched and says why not. The
// pace is the world's mode's; a Real world's calendar is anchored at the save's time in today's
// local zone and its catch-up replays the observed weather found through `env`. The one frame
// published before the catch-up shows that calendar; a catch-up of whole hours publishes its
// own. A save of layout 0 records no time of writing, so it catches nothing up.
//
// All or nothing: the new session is built whole (runner, frame, change baselines, catch-up)
// while the running one stays in place, and is swapped in by moves that cannot fail. Memory
// running out at any step is a failure like a refused save; any other exception leaves `runner`
// as it was and goes on to the caller. The running session's named saves and backend log are
// lent to the new one while it is built and come back if it fails.
//
// The load may take what the process may hold beside what `held` reads once the memory freed
// before it has gone back to the system (load_budget_beside); the memory of a replaced session
// goes back as well.
Result<LoadedSession, LoadFailure> load_session(std::span<const uint8_t> bytes, Runner& runner,
                                                const platform::EnvLookup& env,
                                                const LoadStepObserver& observe = {},
                                                const MemoryReading& held = platform::memory_held);

}  // namespace velmora::app
