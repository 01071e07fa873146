#include "persistence_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <utility>
#include <variant>

#include "atomic_replace.h"
#include "change_records.h"
#include "ecosystem/ecosystem.h"
#include "frame_builder.h"
#include "load_time.h"
#include "numeric.h"
#include "offline_catch_up.h"
#include "os_error.h"
#include "real_weather.h"
#include "regular_file.h"
#include "session_tick.h"
#include "snapshot/snapshot_world.h"
#include "unicode_text.h"
#include "world/colony_navigation.h"

namespace velmora::app {

using causality::AuditSeverity;
using causality::AuditStage;
using causality::CausalFact;
using records::ReplySeverity;
using records::TerminalReply;

namespace {

constexpr std::string_view NAME_RULES =
    "save name must be 1..64 printable characters without path separators";
constexpr std::string_view CAPACITY_REACHED = "named save capacity (32) reached";
constexpr std::string_view SLOT_NOT_A_FILE = "save slot path is not a file";

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Whether a leaf file name could name something else than one entry of the save folder.
bool is_portable_leaf(std::string_view name) {
  size_t pos = 0;
  char32_t c = 0;
  while (pos < name.size()) {
    if (!localisation::next_scalar(name, pos, c)) return false;
    if (c == U'/' || c == U'\\' || is_control(c)) return false;
  }
  return true;
}

TerminalReply reply(const command::TerminalCommand& command, std::string_view title_key,
                    std::string body, ReplySeverity severity,
                    const localisation::Localiser& localiser) {
  return TerminalReply{std::string(localiser.translate(title_key)), std::move(body), command.fmt(),
                       severity};
}

CausalFact slot_fact(std::string_view name) { return {"slot", std::string(name)}; }

// ---- save ----

// The container of the whole session, or the encoding failure's message.
Result<std::vector<uint8_t>, std::string> encode_session(const Runner& r,
                                                         const terminal_ui::Notebook& notebook,
                                                         uint64_t envelope_limit) {
  const std::vector<uint8_t> notebook_bytes = notebook.encode();
  auto snapshot = sim::encode_save_snapshot(r.world);
  if (!snapshot) return Fail{"world could not be encoded: " + snapshot.error()};
  std::optional<std::vector<uint8_t>> ecosystem_bytes;
  if (r.ecosystem) {
    auto encoded = r.ecosystem->encode();
    if (!encoded) return Fail{"shared session could not be encoded: " + encoded.error()};
    ecosystem_bytes = std::move(*encoded);
  }

  EnvelopeSource source;
  source.saved_at_ms = r.clocks.unix_time_ms();
  source.world_snapshot = *snapshot;
  source.notebook = notebook_bytes;
  source.replay_log = &r.replay_log;
  source.causal_store = &r.causal.active_store;
  source.causal_store_intact = r.causal_store_intact;
  source.dormant_causal_stores = &r.causal.dormant_stores;
  source.dormant_causal_flags = &r.dormant_causal_flags;
  source.dormant_event_watermarks = &r.causal.dormant_watermarks;
  source.active_colony_id = r.active_colony_id;
  source.active_lineage = r.active_lineage;
  source.active_introduced = r.active_introduced;
  source.next_colony_id = r.next_colony_id;
  source.colony_records = &r.colony_records;
  if (ecosystem_bytes) source.ecosystem = std::span<const uint8_t>(*ecosystem_bytes);
  source.scenario = r.scenario ? &*r.scenario : nullptr;
  source.chart_history = &r.chart_history;
  source.dormant_chart_histories = &r.dormant_chart_histories;
  return encode_native_save(
      [&source](ByteSink& sink) { return encode_native_envelope(source, sink); }, envelope_limit);
}

// Steps of a disk save after encoding: the slot file replaced atomically. Nothing is stored in
// memory here.
Result<Unit, std::string> write_slot(const std::filesystem::path& save_dir, std::string_view name,
                                     std::span<const uint8_t> container,
                                     const PersistenceOptions& options) {
  if (container.size() > options.slot_bytes_max) {
    return Fail{std::string("save payload exceeds the 64 MiB durable slot limit")};
  }
  auto path = save_slot_path(save_dir, name);
  if (!path) return Fail{path.error()};
  const std::string file_name = path->filename().string();
  if (file_name.empty() || !localisation::is_valid_utf8(file_name)) {
    return Fail{std::string("save path does not have a portable file name")};
  }
  if (!is_portable_leaf(file_name)) {
    return Fail{std::string("output file name must be a portable leaf name")};
  }
  std::error_code ec;
  std::filesystem::create_directories(save_dir, ec);
  if (ec) return Fail{"create save directory: " + platform::os_error_reason(ec.value())};

  platform::FileSystem& fs =
      options.file_system ? *options.file_system : platform::posix_file_system();
  const std::filesystem::path target = save_dir / file_name;
  // Saves of this slot killed mid-write left their temporary and kept files; nothing else ever
  // looks at them.
  platform::remove_stale_leftovers(target, fs);
  auto replaced = platform::atomic_replace(target, container, fs);
  if (!replaced) {
    const platform::ReplaceError& e = replaced.error();
    std::string message = e.stage == platform::ReplaceStage::WriteAndFlush
                              ? "write and flush temporary save: " + e.reason
                              : "commit save atomically: " + e.reason;
    return Fail{
        remove_temporary_save(std::move(message), platform::temporary_path_for(target), fs)};
  }
  return Unit{};
}

TerminalReply run_save(PersistenceTerminalView terminal, const command::TerminalCommand& command,
                       const std::string& name, Runner& r, const PersistenceOptions& options) {
  const localisation::Localiser& loc = terminal.localiser;
  const auto rejected = [&](std::string_view reason_key) {
    return reply(command, "terminal.persistence.save_rejected",
                 loc.translate_owned_args(
                     "terminal.persistence.save_failed_body",
                     {{"name", name}, {"reason", std::string(loc.translate(reason_key))}}),
                 ReplySeverity::Error, loc);
  };

  if (!r.command_queue.empty()) tick_active(r, true, false, false);
  r.log_backend("backend.save.requested", AuditStage::Requested, AuditSeverity::Information,
                {slot_fact(name)});

  auto container = encode_session(r, terminal.notebook, options.envelope_bytes_max);
  if (!container) {
    r.log_backend("backend.save.failed", AuditStage::Failed, AuditSeverity::Error,
                  {{"error", container.error()}});
    return rejected("terminal.persistence.save_reason.encode");
  }

  bool retained = false;
  std::optional<std::string> failure;
  if (!terminal.save_dir) {
    auto stored = store_session_save(r, name, std::move(*container));
    retained = stored.has_value();
    if (!stored) failure = stored.error();
  } else if (auto written = write_slot(*terminal.save_dir, name, *container, options); !written) {
    failure = written.error();
  } else {
    retained = store_session_save(r, name, std::move(*container)).has_value();
  }

  if (failure) {
    r.log_backend("backend.save.failed", AuditStage::Failed, AuditSeverity::Error,
                  {slot_fact(name), {"session_cache_retained", false}, {"error", *failure}});
    return rejected(terminal.save_dir ? "terminal.persistence.save_reason.disk"
                                      : "terminal.persistence.save_reason.session");
  }
  r.log_backend("backend.save.completed", AuditStage::Completed, AuditSeverity::Information,
                {slot_fact(name), {"session_cache_retained", retained}});
  const char* body_key = terminal.save_dir ? "terminal.persistence.saved_to_disk"
                                           : "terminal.persistence.saved_to_session";
  return reply(command, "terminal.persistence.save_stored",
               loc.translate_owned_args(body_key, {{"name", name}}), ReplySeverity::Success, loc);
}

// ---- load ----

struct SlotFailure {
  bool not_found = false;
  std::string message;
};

Result<std::vector<uint8_t>, SlotFailure> read_slot(const std::filesystem::path& save_dir,
                                                    std::string_view name, uint64_t cap) {
  auto path = save_slot_path(save_dir, name);
  if (!path) return Fail{SlotFailure{false, path.error()}};
  struct stat meta {};
  if (::lstat(path->c_str(), &meta) != 0) {
    const int code = errno;
    if (platform::is_not_found(code)) return Fail{SlotFailure{true, {}}};
    return Fail{SlotFailure{false, "read save metadata: " + platform::os_error_reason(code)}};
  }
  // Anything but a regular file is refused before it is opened: a FIFO would block the server
  // for ever, and a link could point anywhere.
  if (!S_ISREG(meta.st_mode)) return Fail{SlotFailure{false, std::string(SLOT_NOT_A_FILE)}};

  const size_t read_cap = static_cast<size_t>(std::min<uint64_t>(cap, SIZE_MAX - 1));
  auto bytes = platform::read_regular_file(*path, read_cap, platform::LinkPolicy::Refuse);
  if (!bytes) {
    using Kind = platform::FileReadError::Kind;
    const platform::FileReadError& e = bytes.error();
    switch (e.kind) {
      case Kind::Directory:
      case Kind::NotRegular:
        return Fail{SlotFailure{false, std::string(SLOT_NOT_A_FILE)}};
      case Kind::TooLarge:
        return Fail{SlotFailure{false, "durable save exceeds the 64 MiB slot limit"}};
      case Kind::System:
        // The entry was swapped for a link between the two looks.
        if (e.code == ELOOP) return Fail{SlotFailure{false, std::string(SLOT_NOT_A_FILE)}};
        if (platform::is_not_found(e.code)) return Fail{SlotFailure{true, {}}};
        return Fail{SlotFailure{false, "read save: " + platform::os_error_reason(e.code)}};
    }
  }
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

// The first rule of a saved replay log that a load cannot accept.
std::optional<ReplayError> check_replay_log(const ReplayLog& log) {
  if (log.schema != REPLAY_SCHEMA) return ReplayError{ReplayError::UnsupportedSchema{log.schema}};
  if (log.commands.size() > REPLAY_COMMANDS_MAX) return ReplayError{ReplayError::TooManyCommands{}};
  for (size_t i = 1; i < log.commands.size(); ++i) {
    const uint64_t previous = log.commands[i - 1].sequence;
    const uint64_t next = log.commands[i].sequence;
    if (next <= previous) return ReplayError{ReplayError::SequenceNotIncreasing{previous, next}};
  }
  for (size_t i = 0; i < log.commands.size(); ++i) {
    const records::QueuedWorldCommand& c = log.commands[i];
    const auto* prologue = c.command.get<records::WorldCommand::ReplayScenario>();
    if (!prologue) continue;
    if (i != 0 || c.sequence != 0 || c.origin != records::ORIGIN_SCENARIO_PROLOGUE) {
      return ReplayError{ReplayError::InvalidScenarioPrologue{}};
    }
    if (prologue->payload.size() > SCENARIO_PAYLOAD_MAX) {
      return ReplayError{ReplayError::ScenarioTooLarge{}};
    }
  }
  return std::nullopt;
}

// A session decoded from a save must fit the World decoded with it: the dormant colonies live
// on the same site, so they need the World's live map and ids of their own.
std::optional<std::string> session_fit_error(const sim::EcosystemSession& session,
                                             const sim::World& world) {
  for (const sim::Colony& c : session.dormant_colonies) {
    if (c.colony_id == world.colony_id) {
      return "ecosystem session decode failed: colony id " + std::to_string(c.colony_id) +
             " is also the active colony";
    }
    if (c.map_width != world.map_width || c.map_height != world.map_height) {
      return "ecosystem session decode failed: colony " + std::to_string(c.colony_id) +
             " has another live map than the active world";
    }
  }
  return std::nullopt;
}

// Everything a load installs, decoded and checked.
struct DecodedSave {
  NativeSaveEnvelope envelope;
  terminal_ui::Notebook notebook;
  sim::World world;
  std::optional<sim::EcosystemSession> ecosystem;
  ReplayLog replay_log;
};

Result<DecodedSave, std::string> decode_save(std::span<const uint8_t> bytes) {
  auto envelope = decode_native_save(bytes);
  if (!envelope) return Fail{envelope.error()};
  NativeSaveEnvelope& env = *envelope;

  auto notebook = terminal_ui::Notebook::decode(env.notebook);
  if (!notebook) return Fail{notebook.error()};
  terminal_ui::Notebook::recanonicalise(notebook->pins, env.active_colony_id);
  terminal_ui::Notebook::recanonicalise(notebook->watches, env.active_colony_id);

  auto world = sim::decode_save_snapshot(env.world_snapshot);
  if (!world) return Fail{world.error()};

  std::optional<sim::EcosystemSession> ecosystem;
  if (env.ecosystem) {
    auto session = sim::EcosystemSession::decode(*env.ecosystem);
    if (!session) return Fail{session.error()};
    if (auto misfit = session_fit_error(*session, *world)) return Fail{*misfit};
    sim::rebuild_colony_navigation(session->dormant_colonies, world->site.tiles);
    ecosystem = std::move(*session);
  }

  if (auto bad = env.chart_history.validate()) return Fail{*bad};
  for (const auto& [id, charts] : env.dormant_chart_histories) {
    if (auto bad = charts.validate()) return Fail{*bad};
  }

  // Everything the views held is decoded: the body, up to a gigabyte, goes before the install
  // and the catch-up run.
  env.world_snapshot = {};
  env.notebook = {};
  env.ecosystem.reset();
  env.body.reset();

  ReplayLog log;
  if (!env.replay_log) {
    log.seed = world->site.seed;
    log.schema = REPLAY_SCHEMA;
  } else {
    if (auto breach = check_replay_log(*env.replay_log)) {
      return Fail{replay_invalid_message(*breach)};
    }
    if (env.replay_log->seed != world->site.seed) {
      return Fail{"saved replay seed " + std::to_string(env.replay_log->seed) +
                  " does not match world seed " + std::to_string(world->site.seed)};
    }
    log = std::move(*env.replay_log);
  }
  return DecodedSave{std::move(env), std::move(*notebook), std::move(*world), std::move(ecosystem),
                     std::move(log)};
}

// Replaces the runner's session with the decoded one; nothing can fail from here on.
void install(Runner& r, DecodedSave save) {
  NativeSaveEnvelope& env = save.envelope;
  const uint64_t seed = save.world.site.seed;
  r.world = std::move(save.world);
  r.spare_world.reset();
  if (save.ecosystem) r.spare_world = placeholder_world(seed);
  r.ecosystem = std::move(save.ecosystem);
  r.command_queue.clear();
  r.command_record_ids.clear();
  r.last_sequence.reset();
  if (!save.replay_log.commands.empty()) r.last_sequence = save.replay_log.commands.back().sequence;
  r.notices.clear();
  r.replay_log = std::move(save.replay_log);
  r.causal.active_store = std::move(env.causal_store);
  r.causal_store_intact = env.causal_store_intact;
  r.causal.dormant_stores = std::move(env.dormant_causal_stores);
  r.dormant_causal_flags = std::move(env.dormant_causal_flags);
  r.causal.dormant_watermarks = std::move(env.dormant_event_watermarks);
  r.colony_records = std::move(env.colony_records);
  r.dormant_chart_histories = std::move(env.dormant_chart_histories);
  r.active_colony_id = env.active_colony_id;
  r.causal.active_colony_id = env.active_colony_id;
  r.next_colony_id = env.next_colony_id;
  r.active_lineage = env.active_lineage;
  r.active_introduced = env.active_introduced;
  r.scenario = std::move(env.scenario);
  r.chart_history = std::move(env.chart_history);
  r.active_overlay = records::OverlayField::None;
  r.snapshot_generation = sat_inc(r.snapshot_generation);
  r.causal.active_watermark = r.world.events.empty() ? 0 : r.world.events.back().seq;
  r.colony_seeds.clear();
  if (r.scenario) {
    r.colony_seeds[r.scenario->primary.colony_id] = r.scenario->primary.colony_seed;
    for (const sim::ColonySetup& rival : r.scenario->rivals) {
      r.colony_seeds[rival.colony_id] = rival.colony_seed;
    }
  }
  // The working list points into the old session's colonies.
  r.dormant_event_logs.clear();
  auto frame = std::make_shared<const records::FrameSnapshot>(
      build_frame_snapshot(r.world, r.ecosystem ? &*r.ecosystem : nullptr, r.snapshot_generation,
                           {}, nullptr, nullptr, r.frame_scratch));
  causality::fill_change_baselines(r.causal.baselines, *frame);
  r.snapshot_slot.publish(std::move(frame));
}

TerminalReply run_load(PersistenceTerminalView terminal, const command::TerminalCommand& command,
                       const std::string& name, Runner& r, const PersistenceOptions& options) {
  const localisation::Localiser& loc = terminal.localiser;
  if (!terminal.pending_results.empty() || !r.command_queue.empty()) {
    return reply(command, "terminal.persistence.load_pending",
                 std::string(loc.translate("terminal.persistence.load_pending_body")),
                 ReplySeverity::Error, loc);
  }
  r.log_backend("backend.load.requested", AuditStage::Requested, AuditSeverity::Information,
                {slot_fact(name)});

  const auto failed = [&](const std::string& message) {
    r.log_backend("backend.load.failed", AuditStage::Failed, AuditSeverity::Error,
                  {slot_fact(name), {"error", message}});
    return reply(
        command, "terminal.persistence.load_failed",
        loc.translate_owned_args("terminal.persistence.load_failed_body",
                                 {{"name", name}, {"reason", load_failure_reason(loc, message)}}),
        ReplySeverity::Error, loc);
  };
  const auto absent = [&](bool others_present) {
    r.log_backend("backend.load.rejected", AuditStage::Rejected, AuditSeverity::Warning,
                  {slot_fact(name)});
    if (others_present) {
      return reply(
          command, "terminal.persistence.load_unavailable",
          loc.translate_owned_args("terminal.persistence.load_unavailable_body", {{"name", name}}),
          ReplySeverity::Warning, loc);
    }
    return reply(command, "terminal.persistence.no_saves",
                 std::string(loc.translate("terminal.persistence.no_saves_body")),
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
      return failed(slot.error().message);
    } else {
      std::error_code ec;
      std::filesystem::directory_iterator listing(*terminal.save_dir, ec);
      if (ec) return failed("read save directory: " + platform::os_error_reason(ec.value()));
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
  install(r, std::move(*decoded));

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
    body = loc.translate_plural("terminal.persistence.restored_offline", summary.hours,
                                {{"name", name},
                                 {"hours", hours},
                                 {"eggs", eggs},
                                 {"workers", workers},
                                 {"food", food},
                                 {"deaths", deaths}});
  } else {
    body = loc.translate_owned_args("terminal.persistence.restored", {{"name", name}});
  }
  return reply(command, "terminal.persistence.save_loaded", std::move(body), ReplySeverity::Success,
               loc);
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

Result<std::string, std::string> validate_save_name(std::string_view name) {
  const auto refused = [] { return Fail{std::string(NAME_RULES)}; };
  if (!localisation::is_valid_utf8(name)) return refused();
  const std::string_view trimmed = localisation::trim_white_space(name);
  if (trimmed.empty() || trimmed.size() > SAVE_NAME_BYTES_MAX) return refused();
  if (trimmed == "." || trimmed == "..") return refused();
  size_t pos = 0;
  char32_t c = 0;
  while (pos < trimmed.size()) {
    localisation::next_scalar(trimmed, pos, c);
    if (c == U'/' || c == U':' || c == U'\\' || is_control(c)) return refused();
  }
  return std::string(trimmed);
}

Result<std::filesystem::path, std::string> save_slot_path(const std::filesystem::path& save_dir,
                                                          std::string_view name) {
  auto valid = validate_save_name(name);
  if (!valid) return Fail{valid.error()};
  return save_dir / (*valid + std::string(SAVE_SLOT_EXTENSION));
}

Result<Unit, std::string> store_session_save(Runner& runner, std::string_view name,
                                             std::vector<uint8_t> container) {
  auto key = validate_save_name(name);
  if (!key) return Fail{key.error()};
  auto it = runner.save_cache.find(*key);
  if (it != runner.save_cache.end()) {
    it->second = std::move(container);
    return Unit{};
  }
  if (runner.save_cache.size() >= SESSION_SAVES_MAX) return Fail{std::string(CAPACITY_REACHED)};
  runner.save_cache.emplace(std::move(*key), std::move(container));
  return Unit{};
}

std::string remove_temporary_save(std::string message, const std::filesystem::path& temporary,
                                  platform::FileSystem& fs) {
  if (fs.unlink(temporary.c_str()) != 0) {
    const int code = errno;
    if (code != ENOENT) {
      message += "; remove incomplete temporary save: " + platform::os_error_reason(code);
    }
  }
  return message;
}

Result<std::vector<uint8_t>, std::string> read_save_slot(const std::filesystem::path& save_dir,
                                                         std::string_view name, uint64_t cap) {
  auto bytes = read_slot(save_dir, name, cap);
  if (bytes) return std::move(*bytes);
  if (bytes.error().not_found) {
    return Fail{"read save metadata: " + platform::os_error_reason(ENOENT)};
  }
  return Fail{std::move(bytes.error().message)};
}

std::string load_failure_reason(const localisation::Localiser& localiser,
                                std::string_view message) {
  constexpr std::string_view UNSUPPORTED = "unsupported native save schema ";
  constexpr std::string_view INVALID = "invalid native save envelope:";
  if (message.size() > 30 && message.starts_with(UNSUPPORTED)) {
    return localiser.translate_owned_args(
        "terminal.persistence.load_reason.unsupported_version",
        {{"version", std::string(message.substr(UNSUPPORTED.size()))}});
  }
  if (message.starts_with(INVALID)) {
    return std::string(localiser.translate("terminal.persistence.load_reason.corrupt_data"));
  }
  return std::string(localiser.translate("terminal.persistence.load_reason.unreadable_data"));
}

std::string replay_invalid_message(const ReplayError& error) {
  return "saved replay is invalid: " + error.debug_text();
}

}  // namespace velmora::app
