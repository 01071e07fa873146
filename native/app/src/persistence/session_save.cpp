#include "session_save.h"

#include <algorithm>
#include <new>
#include <utility>

#include "snapshot/snapshot_world.h"
#include "world/colony_navigation.h"

namespace velmora::app {

namespace {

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

}  // namespace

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

  SessionToSave session{r, *snapshot, notebook_bytes, std::nullopt};
  if (ecosystem_bytes) session.ecosystem = std::span<const uint8_t>(*ecosystem_bytes);
  return encode_native_save(
      [&session](ByteSink& sink) { return encode_native_envelope(session, sink); }, envelope_limit);
}

namespace {

// A part read as it streamed past: what it built was charged to the load's budget as it was read.
template <class T>
Result<T, std::string> take_streamed(StreamedRead<T>&& part) {
  return std::move(part.read);
}

// decode_save within the budget in force.
Result<DecodedSave, LoadFailure> decode_budgeted(std::span<const uint8_t> bytes) {
  auto envelope = decode_native_save(bytes, PartBytes::ReadAsTheyStream);
  if (!envelope) return Fail{std::move(envelope.error())};
  NativeSaveEnvelope& env = *envelope;

  auto notebook = env.streamed_notebook ? take_streamed(std::move(*env.streamed_notebook))
                                        : terminal_ui::Notebook::decode(env.notebook);
  if (!notebook) return Fail{notebook.error()};
  terminal_ui::Notebook::recanonicalise(notebook->pins, env.active_colony_id);
  terminal_ui::Notebook::recanonicalise(notebook->watches, env.active_colony_id);

  auto world = env.streamed_snapshot
                   ? sim::decode_save_snapshot(take_streamed(std::move(*env.streamed_snapshot)))
                   : sim::decode_save_snapshot(env.world_snapshot);
  if (!world) return Fail{world.error()};

  std::optional<sim::EcosystemSession> ecosystem;
  if (env.ecosystem || env.streamed_ecosystem) {
    auto session = env.streamed_ecosystem ? take_streamed(std::move(*env.streamed_ecosystem))
                                          : sim::EcosystemSession::decode(*env.ecosystem);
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
  env.streamed_snapshot.reset();
  env.notebook = {};
  env.streamed_notebook.reset();
  env.ecosystem.reset();
  env.streamed_ecosystem.reset();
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

}  // namespace

Result<DecodedSave, LoadFailure> decode_save(std::span<const uint8_t> bytes,
                                             uint64_t budget_bytes) {
  const auto too_large = [budget_bytes] {
    const std::string beside = budget_bytes < LOAD_BUDGET_BYTES ? " beside the world in play" : "";
    return LoadFailure{"save needs more memory than a load may take" + beside + " (" +
                       std::to_string(budget_bytes >> 20) + " MiB)"};
  };
  sim::DecodeBudget budget(budget_bytes);
  const sim::DecodeBudget::Scope in_force(budget);
  try {
    auto decoded = decode_budgeted(bytes);
    if (!decoded && budget.exhausted()) return Fail{too_large()};
    if (decoded) {
      decoded->kept_bytes =
          budget.charged() - std::min(budget.charged(), decoded->envelope.body_charged);
    }
    return decoded;
  } catch (const std::bad_alloc&) {
    // Every part is decoded on copies, so the session in hand is as it was. The budget did not
    // run out, memory did: the load says so.
    return Fail{LoadFailure{std::string(DECODE_OUT_OF_MEMORY)}};
  }
}

Runner runner_from_save(DecodedSave save, const Runner& previous) {
  NativeSaveEnvelope& env = save.envelope;
  Runner r = Runner::holding(std::move(save.world), previous.clocks);
  r.loaded_bytes = save.kept_bytes;
  // What outlives a session and is copied here: the chosen time rate and what the last step
  // measured. Its saves and its backend log are lent by the load (see load_session).
  r.time_rate = previous.time_rate;
  r.step_timings = previous.step_timings;
  // Readers tell frames apart by generation, so the loaded one follows the last one published.
  r.snapshot_generation = previous.snapshot_generation;

  if (save.ecosystem) r.spare_world = placeholder_world(r.world.site.seed);
  r.ecosystem = std::move(save.ecosystem);
  if (!save.replay_log.commands.empty()) r.last_sequence = save.replay_log.commands.back().sequence;
  r.replay_log = std::move(save.replay_log);
  r.causal.active_colony_id = env.active_colony_id;
  r.causal.active_store = std::move(env.causal_store);
  r.causal.active_watermark = r.world.events.empty() ? 0 : r.world.events.back().seq;
  r.causal.dormant_stores = std::move(env.dormant_causal_stores);
  r.causal.dormant_watermarks = std::move(env.dormant_event_watermarks);
  r.causal_store_intact = env.causal_store_intact;
  r.dormant_causal_flags = std::move(env.dormant_causal_flags);
  r.colony_records = std::move(env.colony_records);
  r.chart_history = std::move(env.chart_history);
  r.dormant_chart_histories = std::move(env.dormant_chart_histories);
  r.active_colony_id = env.active_colony_id;
  r.next_colony_id = env.next_colony_id;
  r.active_lineage = env.active_lineage;
  r.active_introduced = env.active_introduced;
  r.scenario = std::move(env.scenario);
  if (r.scenario) r.colony_seeds = colony_seeds_of(*r.scenario);
  return r;
}

}  // namespace velmora::app
