#include "persistence_command.h"

#include <algorithm>
#include <span>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "load_time.h"
#include "message_keys.h"
#include "numeric.h"
#include "offline_catch_up.h"
#include "os_error.h"
#include "real_weather.h"
#include "session_save.h"
#include "session_tick.h"
#include "unicode_text.h"

namespace velmora::app {

using causality::AuditSeverity;
using causality::AuditStage;
using causality::CausalFact;
using records::ReplySeverity;
using records::TerminalReply;
namespace keys = localisation::keys;

namespace {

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
  const auto rejected = [&](keys::MessageKey reason) {
    return persistence_reply(
        command, keys::TERMINAL_PERSISTENCE_SAVE_REJECTED,
        loc.translate_owned_args(
            keys::TERMINAL_PERSISTENCE_SAVE_FAILED_BODY.key,
            {{"name", name}, {"reason", std::string(loc.translate(reason.key))}}),
        ReplySeverity::Error, loc);
  };

  if (!r.command_queue.empty()) tick_active(r, true, false, false);
  r.log_backend("backend.save.requested", AuditStage::Requested, AuditSeverity::Information,
                {slot_fact(name)});

  auto container = encode_session(r, terminal.notebook, options.envelope_bytes_max);
  if (!container) {
    r.log_backend("backend.save.failed", AuditStage::Failed, AuditSeverity::Error,
                  {{"error", container.error()}});
    return rejected(keys::TERMINAL_PERSISTENCE_SAVE_REASON_ENCODE);
  }

  bool retained = false;
  std::optional<std::string> failure;
  if (!terminal.save_dir) {
    auto stored = store_session_save(r, name, std::move(*container));
    retained = stored.has_value();
    if (!stored) failure = stored.error();
  } else if (auto written = write_slot(
                 *terminal.save_dir, name, *container,
                 options.file_system ? *options.file_system : platform::posix_file_system(),
                 options.slot_bytes_max);
             !written) {
    failure = written.error();
  } else {
    retained = store_session_save(r, name, std::move(*container)).has_value();
  }

  if (failure) {
    r.log_backend("backend.save.failed", AuditStage::Failed, AuditSeverity::Error,
                  {slot_fact(name), {"session_cache_retained", false}, {"error", *failure}});
    return rejected(terminal.save_dir ? keys::TERMINAL_PERSISTENCE_SAVE_REASON_DISK
                                      : keys::TERMINAL_PERSISTENCE_SAVE_REASON_SESSION);
  }
  r.log_backend("backend.save.completed", AuditStage::Completed, AuditSeverity::Information,
                {slot_fact(name), {"session_cache_retained", retained}});
  const keys::MessageKey body_key = terminal.save_dir ? keys::TERMINAL_PERSISTENCE_SAVED_TO_DISK
                                                      : keys::TERMINAL_PERSISTENCE_SAVED_TO_SESSION;
  return persistence_reply(command, keys::TERMINAL_PERSISTENCE_SAVE_STORED,
                           loc.translate_owned_args(body_key.key, {{"name", name}}),
                           ReplySeverity::Success, loc);
}

// ---- load ----

TerminalReply run_load(PersistenceTerminalView terminal, const command::TerminalCommand& command,
                       const std::string& name, Runner& r, const PersistenceOptions& options) {
  const localisation::Localiser& loc = terminal.localiser;
  if (!terminal.pending_results.empty() || !r.command_queue.empty()) {
    return persistence_reply(
        command, keys::TERMINAL_PERSISTENCE_LOAD_PENDING,
        std::string(loc.translate(keys::TERMINAL_PERSISTENCE_LOAD_PENDING_BODY.key)),
        ReplySeverity::Error, loc);
  }
  r.log_backend("backend.load.requested", AuditStage::Requested, AuditSeverity::Information,
                {slot_fact(name)});

  const auto failed = [&](const LoadFailure& failure) {
    r.log_backend("backend.load.failed", AuditStage::Failed, AuditSeverity::Error,
                  {slot_fact(name), {"error", failure.message}});
    return persistence_reply(
        command, keys::TERMINAL_PERSISTENCE_LOAD_FAILED,
        loc.translate_owned_args(keys::TERMINAL_PERSISTENCE_LOAD_FAILED_BODY.key,
                                 {{"name", name}, {"reason", load_failure_reason(loc, failure)}}),
        ReplySeverity::Error, loc);
  };
  const auto absent = [&](bool others_present) {
    r.log_backend("backend.load.rejected", AuditStage::Rejected, AuditSeverity::Warning,
                  {slot_fact(name)});
    if (others_present) {
      return persistence_reply(
          command, keys::TERMINAL_PERSISTENCE_LOAD_UNAVAILABLE,
          loc.translate_owned_args(keys::TERMINAL_PERSISTENCE_LOAD_UNAVAILABLE_BODY.key,
                                   {{"name", name}}),
          ReplySeverity::Warning, loc);
    }
    return persistence_reply(
        command, keys::TERMINAL_PERSISTENCE_NO_SAVES,
        std::string(loc.translate(keys::TERMINAL_PERSISTENCE_NO_SAVES_BODY.key)),
        ReplySeverity::Informational, loc);
  };

  // The container is read where it lies: in the session's cache, or as read from its slot.
  std::vector<uint8_t> slot_bytes;
  std::span<const uint8_t> bytes;
  const std::string key = localisation::is_valid_utf8(name)
                              ? std::string(localisation::trim_white_space(name))
                              : std::string();
  if (auto cached = r.save_cache.find(key); !key.empty() && cached != r.save_cache.end()) {
    bytes = cached->second;
  } else if (!terminal.save_dir) {
    return absent(false);
  } else {
    auto slot = read_slot(*terminal.save_dir, name, options.slot_bytes_max);
    if (slot) {
      slot_bytes = std::move(*slot);
      bytes = slot_bytes;
    } else if (!slot.error().not_found) {
      return failed(LoadFailure{std::move(slot.error().message)});
    } else {
      std::error_code ec;
      std::filesystem::directory_iterator listing(*terminal.save_dir, ec);
      if (ec) {
        return failed(LoadFailure{"read save directory: " + platform::os_error_reason(ec.value())});
      }
      return absent(listing != std::filesystem::directory_iterator());
    }
  }

  auto decoded = decode_save(bytes);
  if (!decoded) return failed(decoded.error());
  const uint16_t schema = decoded->envelope.schema;
  const uint64_t saved_at_ms = decoded->envelope.saved_at_ms;
  terminal_ui::Notebook notebook = std::move(decoded->notebook);
  std::optional<uint64_t> last_replayed;
  if (!decoded->replay_log.commands.empty()) {
    last_replayed = decoded->replay_log.commands.back().sequence;
  }
  r = runner_from_save(std::move(*decoded), std::move(r));

  sim::SharedSite& site = r.world.site;
  if (r.scenario && r.scenario->mode == sim::WorldMode::Real) {
    site.pace_divisor = 60;
    site.clock = local_time_offset(r.clocks, saved_at_ms, site.clock.tick);
  } else {
    site.pace_divisor = 1;
  }
  if (site.clock.mode != sim::ClockMode::Sandbox) {
    site.weather_hours = convert_real_weather_rows(load_real_weather(options.env));
  }
  sim::OfflineSummary summary;
  if (schema != 0) summary = apply_offline(r, elapsed_ms_since(r.clocks, saved_at_ms));
  r.world.site.weather_hours.clear();

  terminal.notebook = std::move(notebook);
  const uint64_t after_log = last_replayed ? sat_inc(*last_replayed) : 1;
  terminal.next_sequence = std::max(terminal.next_sequence, after_log);

  r.log_backend("backend.load.completed", AuditStage::Completed, AuditSeverity::Information,
                {slot_fact(name)});
  std::string body;
  if (summary.hours > 0) {
    const std::string hours = loc.format_integer(summary.hours);
    const std::string eggs = loc.format_integer(summary.eggs_laid);
    const std::string workers = loc.format_integer(summary.workers_emerged);
    const std::string food = loc.format_integer(summary.food_delivered);
    const std::string deaths = loc.format_integer(summary.ant_deaths);
    body = loc.translate_plural(keys::TERMINAL_PERSISTENCE_RESTORED_OFFLINE.stem, summary.hours,
                                {{"name", name},
                                 {"hours", hours},
                                 {"eggs", eggs},
                                 {"workers", workers},
                                 {"food", food},
                                 {"deaths", deaths}});
  } else {
    body = loc.translate_owned_args(keys::TERMINAL_PERSISTENCE_RESTORED.key, {{"name", name}});
  }
  return persistence_reply(command, keys::TERMINAL_PERSISTENCE_SAVE_LOADED, std::move(body),
                           ReplySeverity::Success, loc);
}

}  // namespace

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
