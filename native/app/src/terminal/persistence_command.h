#pragma once
// The save and load commands: a whole session kept under a name, in memory and, with a save
// directory, as a slot file in that folder; and a named save brought back all or nothing, with
// the time it lay untouched caught up before anyone sees it.
//
// A slot file is written through a temporary file beside it and one atomic rename, so a kill at
// any moment leaves the old save or the new one under the name, never a torn file. A load decodes
// and checks everything on copies and installs only after every check passed.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app_data_dir.h"
#include "file_system.h"
#include "localiser.h"
#include "notebook.h"
#include "replay_log.h"
#include "result.h"
#include "runner.h"
#include "save_container.h"
#include "terminal_command.h"
#include "terminal_reply.h"

namespace velmora::app {

// The largest container written to or read from a slot file.
inline constexpr uint64_t SLOT_BYTES_MAX = uint64_t{64} << 20;
inline constexpr size_t SESSION_SAVES_MAX = 32;
inline constexpr size_t SAVE_NAME_BYTES_MAX = 64;
inline constexpr std::string_view SAVE_SLOT_EXTENSION = ".velmora-save";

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

// What a test replaces: the file system the slot is written through, the two size limits, and
// where a Real load looks for observed weather. The defaults are the program's own.
struct PersistenceOptions {
  platform::FileSystem* file_system = nullptr;  // null: the process's real one
  uint64_t slot_bytes_max = SLOT_BYTES_MAX;     // written slots and read slots alike
  uint64_t envelope_bytes_max = ENVELOPE_BYTES_MAX;
  localisation::EnvLookup env = localisation::process_env;
};

// Answers save (tag 29) and load (tag 30), with the command's canonical text; no reply for any
// other command, which tells the front door to try its next handler.
std::optional<records::TerminalReply> run_persistence_command(
    PersistenceTerminalView terminal, const command::TerminalCommand& command, Runner& runner,
    const PersistenceOptions& options = {});

// The name with Unicode white space trimmed at both ends, or the one name text for every breach:
// 1 to 64 bytes, not "." or "..", no slash, colon, backslash or control character.
Result<std::string, std::string> validate_save_name(std::string_view name);

// The directory joined with the trimmed name and ".velmora-save", or the name text.
Result<std::filesystem::path, std::string> save_slot_path(const std::filesystem::path& save_dir,
                                                          std::string_view name);

// Stores the container under the trimmed name, replacing the bytes of a name already present;
// refuses a bad name or a 33rd name, and the refused container is dropped.
Result<Unit, std::string> store_session_save(Runner& runner, std::string_view name,
                                             std::vector<uint8_t> container);

// Deletes a temporary save after a failure and gives back the message, extended by the reason
// when the deletion fails for any cause but the file being gone already.
std::string remove_temporary_save(std::string message, const std::filesystem::path& temporary,
                                  platform::FileSystem& fs = platform::posix_file_system());

// The bytes of a slot file, or the failure text: only a regular file (never through a link at
// the slot), at most `cap` bytes.
Result<std::vector<uint8_t>, std::string> read_save_slot(const std::filesystem::path& save_dir,
                                                         std::string_view name,
                                                         uint64_t cap = SLOT_BYTES_MAX);

// The translated reason a failed load shows, sorted by the start of the failure text.
std::string load_failure_reason(const localisation::Localiser& localiser, std::string_view message);

// "saved replay is invalid: " and the error's debug rendering.
std::string replay_invalid_message(const ReplayError& error);

}  // namespace velmora::app
