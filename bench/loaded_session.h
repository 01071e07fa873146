#pragma once
// A session as `load` installs it from a save, with the bytes of its own first save: what a
// benchmark of the save of a loaded session, or of the load of that save, starts from.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "notebook.h"
#include "runner.h"

namespace velmora::bench {

struct LoadedSession {
  app::Runner runner;
  terminal_ui::Notebook notebook;
  std::vector<uint8_t> container;  // its save, as the `save` tool writes it
  std::vector<uint8_t> envelope;   // that save's body
};

// The session `file` loads into, saved once at a fixed wall clock; null when the file does not
// load or the session does not save.
std::optional<LoadedSession> loaded_session(std::span<const uint8_t> file);

}  // namespace velmora::bench
