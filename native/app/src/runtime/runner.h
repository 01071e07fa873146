#pragma once
// The session record: the active colony's World, the dormant colonies of a shared site, the
// queue of world commands and the replay log, the causal history, the charts, the backend log,
// the published frame and every per-session counter. One lives in the server; it is replaced
// whole by a reset, a new scenario or a load (which carries over the few parts a load keeps, see
// runner_from_save and load_session), so a field added here starts afresh with every new session.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "causal_record.h"
#include "causal_state.h"
#include "charts.h"
#include "clocks.h"
#include "colony_record.h"
#include "command_subjects.h"
#include "ecosystem/ecosystem.h"
#include "frame_builder.h"
#include "frame_snapshot.h"
#include "replay_log.h"
#include "result.h"
#include "setup/world_setup.h"
#include "world/world.h"
#include "world_command.h"
#include "world_event_records.h"

namespace velmora::app {

struct ColonySummary;

// The tick rate: the gate adds `increment` to `accumulator` (wrapping at 256) on every call and
// steps when it reaches `divisor`, keeping the remainder, so no rate steps more than once a call.
struct TimeRate {
  uint8_t increment = 1;
  uint8_t divisor = 1;
  uint8_t accumulator = 0;
  friend bool operator==(const TimeRate&, const TimeRate&) = default;
};
inline constexpr TimeRate RATE_PAUSED{0, 1, 0};
inline constexpr TimeRate RATE_HALF{1, 2, 0};
inline constexpr TimeRate RATE_1X{1, 1, 0};
inline constexpr TimeRate RATE_2X{2, 1, 0};
inline constexpr TimeRate RATE_4X{4, 1, 0};
inline constexpr TimeRate RATE_8X{8, 1, 0};

// A measured span: whole seconds and the nanoseconds beyond them.
struct Duration {
  uint64_t secs = 0;
  uint32_t nanos = 0;
  static Duration from(std::chrono::nanoseconds d);
  friend bool operator==(const Duration&, const Duration&) = default;
  friend auto operator<=>(const Duration&, const Duration&) = default;
};

// What the last session tick did and how long each phase took.
struct StepTimings {
  uint64_t snapshot_entities = 0;  // ant views + brood rows + item rows of the new frame
  uint64_t causal_records = 0;     // archived + durable records of the active store
  Duration command_apply;
  Duration simulation;  // zero when no step was taken
  Duration event_record;
  Duration snapshot_build;
  Duration activity_record;
  Duration publication;
  Duration total;
  friend bool operator==(const StepTimings&, const StepTimings&) = default;
};

// The one place readers take frames from. A reader's reference keeps its whole frame alive
// whatever is published after it; the program has one thread, so a swap needs no lock.
class SnapshotSlot {
 public:
  SnapshotSlot() = default;
  explicit SnapshotSlot(std::shared_ptr<const records::FrameSnapshot> frame)
      : frame_(std::move(frame)) {}
  std::shared_ptr<const records::FrameSnapshot> load() const { return frame_; }
  // Puts the new frame in and drops the slot's hold on the old one.
  void publish(std::shared_ptr<const records::FrameSnapshot> frame) { frame_.swap(frame); }

 private:
  std::shared_ptr<const records::FrameSnapshot> frame_;
};

struct BackendLogEntry {
  std::string message;  // a message key, "backend.save.requested"
  std::vector<causality::CausalFact> details;
  uint64_t tick = 0;
  causality::AuditSeverity severity = causality::AuditSeverity::Information;
  causality::AuditStage stage = causality::AuditStage::Requested;
};
inline constexpr size_t BACKEND_LOG_MAX = 2048;
using BackendLog = std::deque<BackendLogEntry>;

// The in-memory named saves: a save name and the bytes of its save container.
using SessionSaveCache = std::map<std::string, std::vector<uint8_t>>;

// Why no runner could be built from a setup: the validation's own finding, or a failure of the
// world's construction. Each kind carries the data its text names.
struct WorldStartError {
  // A site that needs a shared scheduler. Neither validation nor construction produces it today;
  // the kind keeps its code.
  struct SharedSchedulerRequired {
    friend bool operator==(const SharedSchedulerRequired&,
                           const SharedSchedulerRequired&) = default;
  };
  // Construction refused a nest site.
  struct NestPlacementUnresolved {
    sim::TilePos site;
    friend bool operator==(const NestPlacementUnresolved&,
                           const NestPlacementUnresolved&) = default;
  };
  // The built site holds no colony with the primary id.
  struct PrimaryColonyMissing {
    friend bool operator==(const PrimaryColonyMissing&, const PrimaryColonyMissing&) = default;
  };
  std::variant<sim::SetupError, SharedSchedulerRequired, NestPlacementUnresolved,
               PrimaryColonyMissing>
      detail;

  // The validation's codes 0 to 7; after them 8, 9 and 10 in the order of the kinds above.
  uint8_t code() const {
    if (const auto* setup = std::get_if<sim::SetupError>(&detail)) return setup->code();
    return static_cast<uint8_t>(std::variant_size_v<sim::SetupError::Detail> + detail.index() - 1);
  }
  friend bool operator==(const WorldStartError&, const WorldStartError&) = default;
};

// Where every placeholder World has its one nest.
inline constexpr sim::TilePos PLACEHOLDER_NEST{277, 40};

// A serial no runner built before has had.
uint64_t next_session_serial() noexcept;

struct Runner {
  std::optional<uint64_t> last_sequence;  // the highest sequence submit_command accepted
  sim::World world;                       // the active colony; the only World that ticks
  std::deque<records::QueuedWorldCommand> command_queue;
  BackendLog backend_log;
  Charts chart_history;  // the active colony's
  // Stands in the active slot while the real World is handed to the ecosystem; kept between
  // steps so that a placeholder is built once, not every tick.
  std::optional<sim::World> spare_world;
  StepTimings step_timings;
  // Command sequence -> seq of its "requested" record, until a tick applies the command.
  std::unordered_map<uint64_t, uint64_t> command_record_ids;
  std::vector<records::CommandReceipt> notices;  // receipts of the last tick's commands
  // The causal stores, event watermarks and change baselines of every colony. Its
  // active_colony_id always equals the runner's.
  causality::CausalState causal;
  ReplayLog replay_log;
  std::optional<sim::EcosystemSession> ecosystem;  // none: a single-colony world
  // The validated setup the world was built from. None: a legacy sandbox world (the default
  // world, a reset), which has every Sandbox permission.
  std::optional<sim::WorldSetup> scenario;
  std::optional<uint32_t> active_lineage;
  SnapshotSlot snapshot_slot;
  std::map<uint32_t, uint64_t> colony_seeds;  // colony id -> colony seed
  uint64_t snapshot_generation = 0;           // saturating
  uint64_t backend_log_dropped = 0;           // saturating
  std::map<uint32_t, bool> dormant_causal_flags;
  SessionSaveCache save_cache;
  std::map<uint32_t, ColonyRecord> colony_records;
  std::map<uint32_t, Charts> dormant_chart_histories;
  uint32_t active_colony_id = 1;
  uint32_t next_colony_id = 2;  // the first id create_colony tries
  bool causal_store_intact = true;
  bool active_introduced = false;
  records::OverlayField active_overlay = records::OverlayField::None;
  TimeRate time_rate = RATE_1X;

  // Working state, never saved: the frame build's buffers and the clocks that stamp records.
  FrameScratch frame_scratch;
  std::vector<causality::DormantEventLog> dormant_event_logs;
  platform::Clocks clocks;
  // Set when a change to the session stopped midway (memory ran out inside a tick, say), so that
  // its stores may disagree: nothing may read or change it any more, only replace it. A new
  // runner starts without it.
  bool world_incomplete = false;
  // What the load that built this session was charged for what the session keeps; none for a
  // session built here. A later load is weighed against all the process holds, not this.
  uint64_t loaded_bytes = 0;
  // Tells this session from every other one the process has built, so that a caller can learn
  // whether a call installed a new session even where the call ended in an exception. A move
  // carries it; a runner built anew takes the next.
  uint64_t session_serial = next_session_serial();

  // A runner owning the World and the clocks and nothing else of a session: no frame published
  // yet, every other part at its start. Every runner is built from one.
  static Runner holding(sim::World world, platform::Clocks clocks = {});
  // A fresh runner owning the World, with its first frame (generation 0) published and every
  // change baseline taken from that frame.
  static Runner from_world(sim::World world, platform::Clocks clocks = {});
  // The default world for the seed, with an empty replay log for that seed.
  static Runner new_default(uint64_t seed, platform::Clocks clocks = {});
  // The world a validated setup describes, with its dormant colonies, a Real calendar anchored
  // to the local time of the call, and the scenario prologue heading the replay log. Nothing of
  // any existing runner is touched, also on failure.
  static Result<Runner, WorldStartError> from_setup(const sim::WorldSetup& setup,
                                                    platform::Clocks clocks = {});

  // Whether Sandbox permissions apply: no scenario, or a Sandbox one.
  bool sandbox_permitted() const;

  // Queues a world command for the next tick, or refuses it (the replay prologue, or a sequence
  // not above the last accepted one). Never changes the world; the causal store gets a
  // "requested" or "rejected_sequence" record.
  records::CommandReceipt submit_command(records::QueuedWorldCommand command);

  // The spare World, or a newly built placeholder when there is none (logged, with the
  // operation that needed it).
  sim::World take_spare_world(std::string_view operation);

  // Hands the active World to `op` by value while the spare World (see take_spare_world) holds
  // the active slot; `op` returns the World that becomes active, and the one that held the slot
  // is the spare again. The ecosystem's operations take and give back colonies this way.
  template <class Op>
  void lend_active_world(std::string_view operation, Op&& op) {
    sim::World active = std::exchange(world, take_spare_world(operation));
    sim::World next = std::forward<Op>(op)(std::move(active));
    spare_world = std::exchange(world, std::move(next));
  }

  // Appends an entry to the backend log (dropping the oldest beyond 2,048) and a durable record
  // of it to the active causal store.
  void log_backend(std::string_view message, causality::AuditStage stage,
                   causality::AuditSeverity severity, std::vector<causality::CausalFact> details);

  // Queues one pending tile command of `kind` (set or clear a dig mark) for every tile of the
  // rectangle, row by row, or refuses a rectangle outside the map, inverted or over 4,096 tiles.
  records::CommandReceipt queue_tile_rect(uint64_t sequence, const records::TileRect& rect,
                                          sim::TileCommandKind kind, std::string_view success);

  // One row per colony of the site in ascending id (just the active colony on a site of its
  // own). Defined with the colony operations.
  std::vector<ColonySummary> colony_summaries() const;

  // The current frame.
  std::shared_ptr<const records::FrameSnapshot> frame() const { return snapshot_slot.load(); }
};

// How a newly published frame moves the change baselines.
enum class FrameBaselines : uint8_t {
  Observe,  // records the changes since the last frame, reading the frame's own field windows
  Reset,    // every baseline but activity and condition, recording nothing: a new colony
  Fill,     // all ten, recording nothing: a new runner, a load, another active colony
};

// The runner's next frame, not yet published: its generation is one above the last (saturating)
// and becomes the runner's, and it is built from the runner's World and ecosystem with the
// receipts and basis that build_frame_snapshot takes.
std::shared_ptr<const records::FrameSnapshot> build_next_frame(
    Runner& runner, std::span<const records::CommandReceipt> notices, FrameBasis basis);

// Publishes the next frame with no receipts after moving the change baselines to it, for a
// change outside a tick. `compare_previous` lets it share the layers that did not change with the
// frame it replaces; otherwise every layer is built afresh.
void publish_fresh_frame(Runner& runner, FrameBaselines baselines, bool compare_previous);

// The colony id -> colony seed map of a setup's colonies.
std::map<uint32_t, uint64_t> colony_seeds_of(const sim::WorldSetup& setup);

// The parts every causal record of a world command shares: the tick, the subjects, the name
// "command.<operation>.<step>", the command as origin, the source of its origin, confidence 1,
// the wall-clock time, and by whether the command goes on (`proceeds`) its stage (`stage`, or
// Rejected), severity (Information or Warning) and outcome (CommandApplied or CommandRejected).
causality::CausalRecordDraft command_record_draft(const Runner& runner,
                                                  const records::QueuedWorldCommand& command,
                                                  causality::CommandSubjects subjects,
                                                  std::string_view step, bool proceeds,
                                                  causality::AuditStage stage);

// The World every placeholder is: the seed's terrain with one nest site, a fresh site, and a
// colony founded there with id 1 and the seed as its colony seed; no starter brood or workers.
sim::World placeholder_world(uint64_t seed);

}  // namespace velmora::app
