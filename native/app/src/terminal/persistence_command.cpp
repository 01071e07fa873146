/*
 * Turns a save or load command into a translated reply, leaving audit records on the runner along
 * the way. A save encodes the session once, writes it to the slot file when there is a save
 * directory, and also hands the bytes to the runner's session cache; without a directory the cache
 * is the only destination. A load asks that same cache first and the folder second, then restores
 * the session and carries the notebook and the terminal's next sequence number over to it. Audit
 * records keep the raw error text, while the reply shows only a translated reason.
 */
#include "persistence_command.h"

#include <algorithm>
#include <new>
#include <span>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "folder_listing.h"
#include "message_keys.h"
#include "numeric.h"
#include "os_error.h"
#include "session_load.h"
#include "session_save.h"
#include "session_tick.h"

namespace velmora::app {

using causality::AuditSeverity;
using causality::AuditStage;
using causality::CausalFact;
using records::ReplySeverity;
using records::TerminalReply;
namespace keys = localisation::keys;

namespace {

// Only the title is translated here; `body` must arrive already translated, and the canonical text
// is taken from the command itself.
TerminalReply persistence_reply(const command::TerminalCommand& command, keys::MessageKey title,
                                std::string body, ReplySeverity severity,
                                const localisation::Localiser& localiser) {
  return TerminalReply{std::string(localiser.translate(title.key)), std::move(body), command.fmt(),
                       severity};
}

CausalFact slot_fact(std::string_view name) { return {"slot", std::string(name)}; }

// ---- save ----

TerminalReply run_save(PersistenceTerminalView terminal, const command::TerminalCommand& command,
                       const std::string& name, Runner& r, const PersistenceOptions& options) {
  const localisation::Localiser& loc = terminal.localiser;
  // Takes a message key rather than an error text, so the wording of an encoder or file error
  // stays in the audit record and the reply reads in the user's language.
  const auto rejected = [&](keys::MessageKey reason) {
    return persistence_reply(
        command, keys::TERMINAL_PERSISTENCE_SAVE_REJECTED,
        loc.translate_owned_args(
            keys::TERMINAL_PERSISTENCE_SAVE_FAILED_BODY.key,
            {{"name", name}, {"reason", std::string(loc.translate(reason.key))}}),
        ReplySeverity::Error, loc);
  };

  // Ticks before encoding, so whatever the queued commands change is part of the save. A load in
  // the same situation refuses instead.
  if (!r.command_queue.empty()) tick_active(r, true, false, false);
  r.log_backend("backend.save.requested", AuditStage::Requested, AuditSeverity::Information,
                {slot_fact(name)});

  // Memory running out fails a save as any other failure does, and leaves the session as it was.
  // A slot already written stands: the save is then only not kept in the session.
  std::optional<std::string> encode_error;
  // `stored` means the save reached its main destination, the slot file or else the cache;
  // `retained` means the cache holds it. They differ only when a slot was written but the cache
  // did not take the bytes.
  std::optional<std::string> failure;
  bool retained = false;
  bool stored = false;
  try {
    auto container = encode_session(r, terminal.notebook, options.envelope_bytes_max);
    if (!container) {
      encode_error = std::move(container.error());
    } else if (!terminal.save_dir) {
      // With no save directory the cache is the destination itself, so a refusal here fails the
      // whole save.
      auto kept = store_session_save(r, name, std::move(*container));
      retained = stored = kept.has_value();
      if (!kept) failure = std::move(kept.error());
    } else if (auto written = write_slot(
                   *terminal.save_dir, name, *container,
                   options.file_system ? *options.file_system : platform::posix_file_system(),
                   options.slot_bytes_max);
               !written) {
      failure = std::move(written.error());
    } else {
      // Must be set before the cache is tried: if the next line runs out of memory, the handler
      // below sees that the slot is written and still reports success with `retained` false.
      stored = true;
      // The container may be moved only now, since `write_slot` reads it first. A cache refusal is
      // not an error here; it shows only as `session_cache_retained` false in the record.
      retained = store_session_save(r, name, std::move(*container)).has_value();
    }
  } catch (const std::bad_alloc&) {
    // Clearing `failure` leaves one error to report, so memory running out is answered with the
    // encode reason even when it struck during the slot write.
    if (!stored) {
      failure.reset();
      encode_error = std::string(SAVE_OUT_OF_MEMORY);
    }
  }
  if (encode_error) {
    r.log_backend("backend.save.failed", AuditStage::Failed, AuditSeverity::Error,
                  {{"error", *encode_error}});
    return rejected(keys::TERMINAL_PERSISTENCE_SAVE_REASON_ENCODE);
  }

  // Retention is recorded as a fixed false because `failure` is set only when the cache refused
  // the bytes or was never tried.
  if (failure) {
    r.log_backend("backend.save.failed", AuditStage::Failed, AuditSeverity::Error,
                  {slot_fact(name), {"session_cache_retained", false}, {"error", *failure}});
    return rejected(terminal.save_dir ? keys::TERMINAL_PERSISTENCE_SAVE_REASON_DISK
                                      : keys::TERMINAL_PERSISTENCE_SAVE_REASON_SESSION);
  }
  r.log_backend("backend.save.completed", AuditStage::Completed, AuditSeverity::Information,
                {slot_fact(name), {"session_cache_retained", retained}});
  // The message follows the destination, not `retained`: a slot that was written but not cached
  // still reads as saved to disk.
  const keys::MessageKey body_key = terminal.save_dir ? keys::TERMINAL_PERSISTENCE_SAVED_TO_DISK
                                                      : keys::TERMINAL_PERSISTENCE_SAVED_TO_SESSION;
  return persistence_reply(command, keys::TERMINAL_PERSISTENCE_SAVE_STORED,
                           loc.translate_owned_args(body_key.key, {{"name", name}}),
                           ReplySeverity::Success, loc);
}

// ---- load ----

// What a name finds: no save under it (telling whether the folder holds any other), or why the
// folder could not tell.
struct NoSave {
  bool others_present = false;
};
using SaveLookup = std::variant<std::span<const uint8_t>, NoSave, LoadFailure>;

// The bytes of the named save where they lie: in the session's cache, or read from its slot
// into `slot_bytes`.
SaveLookup find_save(const Runner& r, const std::optional<std::filesystem::path>& save_dir,
                     const std::string& name, uint64_t slot_cap, std::vector<uint8_t>& slot_bytes) {
  // The cache is asked first, so a name held there is answered without touching the folder. A name
  // that fails validation skips the cache and goes on to the slot read as typed.
  if (auto key = validate_save_name(name)) {
    if (auto cached = r.save_cache.find(*key); cached != r.save_cache.end()) {
      // The span borrows the cache entry's bytes and is good only while that entry stays
      // unchanged.
      return std::span<const uint8_t>(cached->second);
    }
  }
  if (!save_dir) return NoSave{};
  auto slot = read_save_slot(*save_dir, name, slot_cap);
  if (slot) {
    // Moved into the caller's buffer because a span over the local `slot` would dangle once this
    // function returns.
    slot_bytes = std::move(*slot);
    return std::span<const uint8_t>(slot_bytes);
  }
  // Only a missing slot counts as "no save"; any other read error is a failure with its own
  // message.
  if (!slot.error().not_found) return LoadFailure{std::move(slot.error().message)};
  // Tells an empty folder from a mistyped name. If the folder can't be listed, the answer is a
  // failure rather than a guess about what it holds.
  const auto others = platform::folder_has_entries(*save_dir);
  if (!others)
    return LoadFailure{"read save directory: " + platform::os_error_reason(others.error())};
  return NoSave{*others};
}

// With zero hours away the short message is used and the other counts are not shown. Otherwise the
// hours choose the plural form: 1 and 5 may select different sentences, while eggs, workers, food
// and deaths are only filled in as formatted numbers.
std::string restored_body(const localisation::Localiser& loc, const std::string& name,
                          const sim::OfflineSummary& away) {
  if (away.hours == 0) {
    return loc.translate_owned_args(keys::TERMINAL_PERSISTENCE_RESTORED.key, {{"name", name}});
  }
  return loc.translate_plural(keys::TERMINAL_PERSISTENCE_RESTORED_OFFLINE.stem, away.hours,
                              {{"name", name},
                               {"hours", loc.format_integer(away.hours)},
                               {"eggs", loc.format_integer(away.eggs_laid)},
                               {"workers", loc.format_integer(away.workers_emerged)},
                               {"food", loc.format_integer(away.food_delivered)},
                               {"deaths", loc.format_integer(away.ant_deaths)}});
}

TerminalReply run_load(PersistenceTerminalView terminal, const command::TerminalCommand& command,
                       const std::string& name, Runner& r, const PersistenceOptions& options) {
  const localisation::Localiser& loc = terminal.localiser;
  // Checked before anything is logged or read, so a refused load leaves no audit record and the
  // session untouched.
  if (!terminal.pending_results.empty() || !r.command_queue.empty()) {
    return persistence_reply(
        command, keys::TERMINAL_PERSISTENCE_LOAD_PENDING,
        std::string(loc.translate(keys::TERMINAL_PERSISTENCE_LOAD_PENDING_BODY.key)),
        ReplySeverity::Error, loc);
  }
  r.log_backend("backend.load.requested", AuditStage::Requested, AuditSeverity::Information,
                {slot_fact(name)});

  // Shared by the lookup and the restore, so both kinds of failure leave the same record and the
  // same form of reply.
  const auto failed = [&](const LoadFailure& failure) {
    r.log_backend("backend.load.failed", AuditStage::Failed, AuditSeverity::Error,
                  {slot_fact(name), {"error", failure.message}});
    return persistence_reply(
        command, keys::TERMINAL_PERSISTENCE_LOAD_FAILED,
        loc.translate_owned_args(keys::TERMINAL_PERSISTENCE_LOAD_FAILED_BODY.key,
                                 {{"name", name}, {"reason", load_failure_reason(loc, failure)}}),
        ReplySeverity::Error, loc);
  };

  // Declared before `found` and kept until the load is done, because the span in `found` may point
  // into it.
  std::vector<uint8_t> slot_bytes;
  const SaveLookup found =
      find_save(r, terminal.save_dir, name, options.slot_bytes_max, slot_bytes);
  // This test and the next both return, which leaves only the span in `found`; that is why the
  // `std::get` below cannot throw.
  if (const auto* failure = std::get_if<LoadFailure>(&found)) return failed(*failure);
  // Finding nothing is recorded as rejected, not failed. The reply is informational when there are
  // no saves to choose from and a warning when the folder holds others.
  if (const auto* none = std::get_if<NoSave>(&found)) {
    r.log_backend("backend.load.rejected", AuditStage::Rejected, AuditSeverity::Warning,
                  {slot_fact(name)});
    if (!none->others_present) {
      return persistence_reply(
          command, keys::TERMINAL_PERSISTENCE_NO_SAVES,
          std::string(loc.translate(keys::TERMINAL_PERSISTENCE_NO_SAVES_BODY.key)),
          ReplySeverity::Informational, loc);
    }
    return persistence_reply(
        command, keys::TERMINAL_PERSISTENCE_LOAD_UNAVAILABLE,
        loc.translate_owned_args(keys::TERMINAL_PERSISTENCE_LOAD_UNAVAILABLE_BODY.key,
                                 {{"name", name}}),
        ReplySeverity::Warning, loc);
  }

  auto loaded =
      load_session(std::get<std::span<const uint8_t>>(found), r, options.env, options.on_load_step);
  // Leaves before the notebook and sequence number are touched, so a failed restore changes
  // neither.
  if (!loaded) return failed(loaded.error());
  terminal.notebook = std::move(loaded->notebook);
  // Read after `load_session`, since the number has to come from the restored log. With a last
  // sequence of 41 this gives 42: a terminal at 10 moves up to 42, one at 50 stays at 50, so the
  // counter never goes back. An absent last sequence counts as 1.
  const uint64_t after_log = r.last_sequence ? sat_inc(*r.last_sequence) : 1;
  terminal.next_sequence = std::max(terminal.next_sequence, after_log);
  r.log_backend("backend.load.completed", AuditStage::Completed, AuditSeverity::Information,
                {slot_fact(name)});
  return persistence_reply(command, keys::TERMINAL_PERSISTENCE_SAVE_LOADED,
                           restored_body(loc, name, loaded->away), ReplySeverity::Success, loc);
}

}  // namespace

// The view is passed by value, but its members are references, so a load's new notebook and
// sequence number reach the caller's own state.
std::optional<TerminalReply> run_persistence_command(PersistenceTerminalView terminal,
                                                     const command::TerminalCommand& command,
                                                     Runner& runner,
                                                     const PersistenceOptions& options) {
  if (const auto* save = std::get_if<command::SaveCommand>(&command.payload)) {
    return run_save(terminal, command, save->name, runner, options);
  }
  if (const auto* load = std::get_if<command::LoadCommand>(&command.payload)) {
    return run_load(terminal, command, load->name, runner, options);
  }
  return std::nullopt;
}

// Only an unsupported schema puts a number in the text. The unreadable case breaks out to the
// final return, which also gives a text for a kind the switch does not list.
std::string load_failure_reason(const localisation::Localiser& localiser,
                                const LoadFailure& failure) {
  switch (failure.kind) {
    case LoadFailureKind::UnsupportedSchema:
      return localiser.translate_owned_args(
          keys::TERMINAL_PERSISTENCE_LOAD_REASON_UNSUPPORTED_VERSION.key,
          {{"version", std::to_string(failure.schema)}});
    case LoadFailureKind::InvalidEnvelope:
      return std::string(
          localiser.translate(keys::TERMINAL_PERSISTENCE_LOAD_REASON_CORRUPT_DATA.key));
    case LoadFailureKind::Unreadable:
      break;
  }
  return std::string(
      localiser.translate(keys::TERMINAL_PERSISTENCE_LOAD_REASON_UNREADABLE_DATA.key));
}

}  // namespace velmora::app
