#pragma once
// The save and load commands: a whole session kept under a name, in memory and, with a save
// directory, as a slot file in that folder; and a named save brought back all or nothing, with
// the time it lay untouched caught up before anyone sees it. A load decodes and checks
// everything on copies and replaces the session only after every check passed.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include "app_data_dir.h"
#include "file_system.h"
#include "load_failure.h"
#include "localiser.h"
#include "notebook.h"
#include "runner.h"
#include "save_container.h"
#include "save_slots.h"
#include "session_load.h"
#include "terminal_command.h"
#include "terminal_reply.h"

namespace velmora::app {

// The parts of the terminal's state that save and load read or change. The front door builds
// one over its own state for each call.
struct PersistenceTerminalView {
  // Outcomes of queued world commands not yet reported; while any is held, load waits.
  const std::deque<records::TerminalOutcome>& pending_results;
  const std::optional<std::filesystem::path>& save_dir;
  terminal_ui::Notebook& notebook;  // written by save, replaced by a load
  uint64_t& next_sequence;          // raised by a load above the restored replay log
  const localisation::Localiser& localiser;
};

// What a test replaces: the file system the slot is written through, the two size limits, where
// a Real load looks for observed weather, and what is told of each step of a load. The defaults
// are the program's own.
struct PersistenceOptions {
  platform::FileSystem* file_system = nullptr;  // null: the process's real one
  uint64_t slot_bytes_max = SLOT_BYTES_MAX;     // written slots and read slots alike
  uint64_t envelope_bytes_max = ENVELOPE_BYTES_MAX;
  platform::EnvLookup env = platform::process_env;
  LoadStepObserver on_load_step;
};

// Answers save (tag 29) and load (tag 30), with the command's canonical text; no reply for any
// other command, which tells the front door to try its next handler.
std::optional<records::TerminalReply> run_persistence_command(
    PersistenceTerminalView terminal, const command::TerminalCommand& command, Runner& runner,
    const PersistenceOptions& options = {});

// The translated reason a failed load shows, chosen by the failure's kind.
std::string load_failure_reason(const localisation::Localiser& localiser,
                                const LoadFailure& failure);

}  // namespace velmora::app
