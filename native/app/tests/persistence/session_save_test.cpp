#include "session_save.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../runtime/runner_fixtures.h"
#include "causal_store.h"
#include "envelope_fixtures.h"
#include "session_load.h"
#include "session_tick.h"
#include "snapshot/session_codec.h"
#include "snapshot/snapshot_world.h"
#include "support/allocation_counter.h"

namespace velmora::app {
namespace {

// A two-colony session with one applied command in its replay log.
std::vector<uint8_t> saved_session_bytes() {
  Runner saved = shared_runner();
  EXPECT_EQ(saved.submit_command(queued(overlay(records::OverlayField::Moisture), 5)).code,
            records::CommandOutcome::Applied);
  tick_active(saved, true, false, true);
  auto bytes = encode_session(saved, terminal_ui::Notebook{}, ENVELOPE_BYTES_MAX);
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes.value_or(std::vector<uint8_t>{});
}

// The runner a load of `bytes` leaves in place of `previous`.
Runner loaded_into(std::span<const uint8_t> bytes, Runner& previous) {
  const auto loaded =
      load_session(bytes, previous, [](std::string_view) { return std::optional<std::string>(); });
  EXPECT_TRUE(loaded) << loaded.error().message;
  return std::move(previous);
}

// A runner whose every part differs from a new one's: the parts a load replaces, and the parts
// it keeps.
Runner dirtied_runner() {
  Runner r = Runner::new_default(9, fixed_clocks());
  r.clocks.unix_time_ms = [] { return FIXED_UNIX_MS + 5; };
  // Replaced.
  r.ecosystem.emplace();
  r.spare_world = placeholder_world(9);
  r.command_queue.push_back(queued(overlay(records::OverlayField::Oxygen), 40));
  r.command_record_ids[40] = 3;
  r.notices.push_back({"queued", 40, records::CommandOutcome::Applied});
  r.last_sequence = 40;
  r.active_overlay = records::OverlayField::Moisture;
  r.colony_seeds[7] = 70;
  r.dormant_event_logs.push_back({7, &r.world.events});
  r.dormant_chart_histories[7] = Charts{};
  r.dormant_causal_flags[7] = false;
  r.colony_records[7].number = 1;
  r.causal.dormant_stores[7] = causality::CausalStore{};
  r.causal.dormant_watermarks[7] = 11;
  r.causal.active_watermark = 77;
  r.causal_store_intact = false;
  r.active_colony_id = 7;
  r.causal.active_colony_id = 7;
  r.next_colony_id = 8;
  r.active_lineage = 4;
  r.active_introduced = true;
  r.scenario = sandbox_setup();
  // Kept.
  r.save_cache["kept"] = {1, 2, 3};
  r.log_backend("backend.test.entry", causality::AuditStage::Completed,
                causality::AuditSeverity::Information, {});
  r.backend_log_dropped = 3;
  r.time_rate = RATE_4X;
  r.step_timings.total = Duration{2, 0};
  r.snapshot_generation = 41;
  return r;
}

TEST(RunnerFromSave, KeepsOnlyWhatALoadKeeps) {
  const std::vector<uint8_t> bytes = saved_session_bytes();
  Runner clean = Runner::new_default(7, fixed_clocks());
  Runner from_clean = loaded_into(bytes, clean);
  Runner dirty = dirtied_runner();
  const BackendLog dirty_log = dirty.backend_log;
  Runner from_dirty = loaded_into(bytes, dirty);

  // What a load keeps of the runner it replaces.
  EXPECT_EQ(from_dirty.save_cache, (SessionSaveCache{{"kept", {1, 2, 3}}}));
  EXPECT_EQ(from_dirty.backend_log.size(), dirty_log.size());
  EXPECT_EQ(from_dirty.backend_log.back().message, "backend.test.entry");
  EXPECT_EQ(from_dirty.backend_log_dropped, 3u);
  EXPECT_EQ(from_dirty.time_rate, RATE_4X);
  EXPECT_EQ(from_dirty.step_timings.total, (Duration{2, 0}));
  EXPECT_EQ(from_dirty.clocks.unix_time_ms(), FIXED_UNIX_MS + 5);
  EXPECT_EQ(from_dirty.snapshot_generation, 42u);
  EXPECT_EQ(from_dirty.frame()->generation, 42u);
  EXPECT_EQ(from_clean.snapshot_generation, 1u);

  // Everything else is the save's, as loaded into a clean runner.
  EXPECT_EQ(from_dirty.world.state_hash(), from_clean.world.state_hash());
  ASSERT_TRUE(from_dirty.ecosystem && from_clean.ecosystem);
  EXPECT_EQ(sim::ecosystem_state_hash(*from_dirty.ecosystem, from_dirty.world),
            sim::ecosystem_state_hash(*from_clean.ecosystem, from_clean.world));
  EXPECT_EQ(from_dirty.spare_world.has_value(), from_clean.spare_world.has_value());
  EXPECT_EQ(from_dirty.command_queue.size(), 0u);
  EXPECT_EQ(from_dirty.command_record_ids, from_clean.command_record_ids);
  EXPECT_EQ(from_dirty.notices, from_clean.notices);
  EXPECT_EQ(from_dirty.last_sequence, std::optional<uint64_t>(5));
  EXPECT_EQ(from_dirty.active_overlay, records::OverlayField::None);
  EXPECT_EQ(from_dirty.colony_seeds, from_clean.colony_seeds);
  EXPECT_TRUE(from_dirty.dormant_event_logs.empty());
  EXPECT_EQ(from_dirty.causal.active_colony_id, from_clean.causal.active_colony_id);
  EXPECT_EQ(from_dirty.causal.active_watermark, from_clean.causal.active_watermark);
  EXPECT_EQ(from_dirty.replay_log, from_clean.replay_log);
  EXPECT_EQ(from_dirty.active_colony_id, from_clean.active_colony_id);
  EXPECT_EQ(from_dirty.next_colony_id, from_clean.next_colony_id);
  EXPECT_EQ(from_dirty.scenario, from_clean.scenario);
  // The rest of the saved parts, through the save they make again.
  from_dirty.clocks = fixed_clocks();
  const auto again_dirty = encode_session(from_dirty, terminal_ui::Notebook{}, ENVELOPE_BYTES_MAX);
  const auto again_clean = encode_session(from_clean, terminal_ui::Notebook{}, ENVELOPE_BYTES_MAX);
  ASSERT_TRUE(again_dirty && again_clean);
  EXPECT_EQ(*again_dirty, *again_clean);
  EXPECT_EQ(*again_clean, bytes);
}

TEST(DecodeSave, FailuresCarryTheirKind) {
  const std::vector<uint8_t> notebook = terminal_ui::Notebook{}.encode();
  Runner saved;
  saved.clocks = test::clocks_at(0);
  const SessionToSave source{saved, {}, notebook, std::nullopt};
  std::vector<uint8_t> newer = test::envelope_bytes(source);
  newer[0] = 10;  // the schema, the envelope's first byte
  const std::vector<uint8_t> short_container = {'V', 'L', 'S', 'C', 1, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> empty_world = test::envelope_bytes(source);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    LoadFailureKind kind;
    uint16_t schema;
  } cases[] = {
      {"schema 10", newer, LoadFailureKind::UnsupportedSchema, 10},
      {"no layout reads it", {0xAA}, LoadFailureKind::InvalidEnvelope, 0},
      {"a cut container", short_container, LoadFailureKind::Unreadable, 0},
      {"an empty world", empty_world, LoadFailureKind::Unreadable, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto decoded = decode_save(c.bytes);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, c.kind) << decoded.error().message;
    EXPECT_EQ(decoded.error().schema, c.schema);
  }
}

// A load reads a container's world snapshot, notebook and ecosystem session as they are inflated,
// without keeping their bytes; a bare body's are read from its bytes once the envelope is read, as
// every load once read them. Both give the same session or the same refusal, whatever is wrong
// with any of the three.
TEST(DecodeSave, ReadsThePartsAsTheyStreamAsFromTheirBytes) {
  using Part = std::vector<uint8_t>;
  auto saved = decode_native_save(saved_session_bytes());
  ASSERT_TRUE(saved) << saved.error().message;
  NativeSaveEnvelope& e = *saved;
  const Part snapshot = test::bytes_of(e.world_snapshot);
  const Part notebook = test::bytes_of(e.notebook);
  ASSERT_TRUE(e.ecosystem);
  const Part ecosystem = test::bytes_of(*e.ecosystem);
  ASSERT_GT(snapshot.size(), 1000u);
  ASSERT_GT(ecosystem.size(), 1000u);
  const auto changed = [](Part b, size_t at, uint8_t to) {
    b[at] = to;
    return b;
  };
  const auto first = [](const Part& b, size_t n) {
    return Part(b.begin(), b.begin() + static_cast<ptrdiff_t>(n));
  };
  struct Case {
    std::string what;
    Part snapshot;
    Part notebook;
    Part ecosystem;
  };
  std::vector<Case> cases = {
      {"as saved", snapshot, notebook, ecosystem},
      {"five bytes of snapshot", first(snapshot, 5), notebook, ecosystem},
      {"another magic", changed(snapshot, 0, 'B'), notebook, ecosystem},
      {"version 40", changed(snapshot, 4, 40), notebook, ecosystem},
      {"a snapshot a few values short", first(snapshot, snapshot.size() - 3), notebook, ecosystem},
      {"half a snapshot", first(snapshot, snapshot.size() / 2), notebook, ecosystem},
      {"a damaged notebook between", snapshot, {0xFF, 0xFF}, ecosystem},
      {"no notebook bytes", snapshot, {}, ecosystem},
      {"notebook schema 3", snapshot, {0x03, 0x00, 0x00}, ecosystem},
      {"a notebook with bytes after it", snapshot, {0x02, 0x00, 0x00, 0x07}, ecosystem},
      {"all three damaged", changed(snapshot, 9, 0xFF), {0xFF, 0xFF}, first(ecosystem, 9)},
      {"no ecosystem bytes", snapshot, notebook, {}},
      {"half an ecosystem", snapshot, notebook, first(ecosystem, ecosystem.size() / 2)},
      {"both worlds damaged", first(snapshot, 100), notebook, first(ecosystem, 100)},
  };
  // The stores and the colonies' own values follow the grids, at the end of each.
  std::mt19937_64 rng(0xB0D1);
  for (int i = 0; i < 5; ++i) {
    const size_t at = snapshot.size() - 1 - rng() % 4000;
    cases.push_back({"snapshot byte " + std::to_string(at),
                     changed(snapshot, at, static_cast<uint8_t>(rng())), notebook, ecosystem});
  }
  for (int i = 0; i < 5; ++i) {
    const size_t at = ecosystem.size() - 1 - rng() % 4000;
    cases.push_back({"ecosystem byte " + std::to_string(at), snapshot, notebook,
                     changed(ecosystem, at, static_cast<uint8_t>(rng()))});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e.world_snapshot = c.snapshot;
    e.notebook = c.notebook;
    e.ecosystem = std::span<const uint8_t>(c.ecosystem);
    const Part body = test::envelope_bytes(e);
    auto contained = encode_native_save([&](ByteSink& sink) -> Result<Unit, sim::EncodingError> {
      if (!sink.write(body)) return Fail{sim::EncodingError::BufferFull};
      return Unit{};
    });
    ASSERT_TRUE(contained) << contained.error();
    const auto from_bytes = decode_save(body);
    const auto streamed = decode_save(*contained);
    ASSERT_EQ(streamed.has_value(), from_bytes.has_value())
        << (from_bytes ? streamed.error().message : from_bytes.error().message);
    if (!from_bytes) {
      EXPECT_EQ(streamed.error().message, from_bytes.error().message);
      EXPECT_EQ(streamed.error().kind, from_bytes.error().kind);
      continue;
    }
    EXPECT_EQ(*sim::encode_save_snapshot(streamed->world),
              *sim::encode_save_snapshot(from_bytes->world));
    EXPECT_EQ(streamed->notebook.encode(), from_bytes->notebook.encode());
    ASSERT_TRUE(streamed->ecosystem && from_bytes->ecosystem);
    EXPECT_EQ(*streamed->ecosystem->encode(), *from_bytes->ecosystem->encode());
  }
}

// What a load reads of a container's world snapshot, notebook and ecosystem session as they
// stream past is charged to the load's one budget beside everything else it builds: exactly what
// decoding the three from their bytes would be charged, so that a budget one byte short of the
// whole refuses the body before the envelope is read to its end.
TEST(DecodeSave, ThePartsReadAsTheyStreamShareTheLoadsBudget) {
  const std::vector<uint8_t> container = saved_session_bytes();
  const auto charged = [](auto decode) {
    sim::DecodeBudget budget(UINT64_MAX);
    const sim::DecodeBudget::Scope in_force(budget);
    EXPECT_TRUE(decode());
    return budget.charged();
  };
  auto copied = decode_native_save(container, PartBytes::Copied);
  ASSERT_TRUE(copied) << copied.error().message;
  const NativeSaveEnvelope& e = *copied;
  ASSERT_TRUE(e.ecosystem);
  const uint64_t parts =
      charged([&] { return sim::read_save_snapshot(e.world_snapshot).has_value(); }) +
      charged([&] { return terminal_ui::Notebook::decode(e.notebook).has_value(); }) +
      charged([&] { return sim::EcosystemSession::decode(*e.ecosystem).has_value(); });
  ASSERT_GT(parts, 0u);
  const uint64_t rest =
      charged([&] { return decode_native_save(container, PartBytes::Copied).has_value(); });
  const uint64_t whole = charged(
      [&] { return decode_native_save(container, PartBytes::ReadAsTheyStream).has_value(); });
  EXPECT_EQ(whole, rest + parts);

  for (const uint64_t room : {whole - 1, whole}) {
    SCOPED_TRACE(testing::Message() << room << " bytes of room");
    sim::DecodeBudget budget(room);
    const sim::DecodeBudget::Scope in_force(budget);
    const auto read = decode_native_save(container, PartBytes::ReadAsTheyStream);
    // A part refused for its room is refused in its read, which the load then reports.
    const bool all_read = read && read->streamed_snapshot && read->streamed_snapshot->read &&
                          read->streamed_notebook && read->streamed_notebook->read &&
                          read->streamed_ecosystem && read->streamed_ecosystem->read;
    EXPECT_EQ(all_read, room == whole);
    EXPECT_EQ(budget.exhausted(), room < whole);
    EXPECT_LE(budget.charged(), room);
  }
}

// What a load's own charge says its session keeps: the texts it holds, not the body they were
// read from.
TEST(LoadSession, LoadedBytesCountWhatTheSessionKeeps) {
  constexpr size_t TEXT_BYTES = size_t{4} << 20;
  Runner saved = shared_runner();
  const auto small = encode_session(saved, terminal_ui::Notebook{}, ENVELOPE_BYTES_MAX);
  saved.colony_records[1].text.assign(TEXT_BYTES, 'a');
  const auto large = encode_session(saved, terminal_ui::Notebook{}, ENVELOPE_BYTES_MAX);
  ASSERT_TRUE(small && large);

  Runner plain = Runner::new_default(7, fixed_clocks());
  EXPECT_EQ(plain.loaded_bytes, 0u);
  plain = loaded_into(*small, plain);
  Runner r = Runner::new_default(7, fixed_clocks());
  r = loaded_into(*large, r);
  EXPECT_GE(r.loaded_bytes - plain.loaded_bytes, TEXT_BYTES);
  EXPECT_LT(r.loaded_bytes - plain.loaded_bytes, TEXT_BYTES + TEXT_BYTES / 4);
}

// The running session lives on while a load builds the next, so a load gets only what the
// process may hold beside what it holds when the load begins. A session built here, which no
// load was charged for, weighs what the process holds like any other.
TEST(LoadSession, ALoadGetsWhatTheProcessLeaves) {
  constexpr uint64_t MiB = uint64_t{1} << 20;
  const auto bytes = encode_session(shared_runner(), terminal_ui::Notebook{}, ENVELOPE_BYTES_MAX);
  ASSERT_TRUE(bytes);
  const struct {
    const char* name;
    uint64_t held;
    const char* refusal;  // none when the save loads
  } cases[] = {
      {"a process holding little", 100 * MiB, nullptr},
      {"a session grown to 1.6 GB", 1'600'000'000, nullptr},
      {"all but 1 MiB of what it may hold", LOADS_TOGETHER_BYTES - MiB,
       "save needs more memory than a load may take beside the world in play (1 MiB)"},
      {"2 GB", 2'000'000'000,
       "save needs more memory than a load may take beside the world in play (0 MiB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Runner r = Runner::new_default(7, fixed_clocks());
    ASSERT_EQ(r.loaded_bytes, 0u);
    r.colony_records[1].text = "kept";
    const uint64_t before = r.world.state_hash();
    const auto loaded = load_session(
        *bytes, r, [](std::string_view) { return std::optional<std::string>(); }, {},
        [&] { return c.held; });
    if (c.refusal == nullptr) {
      EXPECT_TRUE(loaded) << loaded.error().message;
      continue;
    }
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message, c.refusal);
    EXPECT_EQ(r.world.state_hash(), before);
    EXPECT_EQ(r.colony_records.at(1).text, "kept");
  }
}

// Memory running out while a save is decoded fails the load, told as memory running out rather
// than as a save too large to load, and the same save decodes once there is room.
TEST(DecodeSave, RunningOutOfMemoryIsAFailureNotAThrow) {
  const std::vector<uint8_t> bytes = saved_session_bytes();
  {
    const velmora::test::AllocationLimit limit(64 * 1024);
    const auto decoded = decode_save(bytes);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, LoadFailureKind::Unreadable);
    EXPECT_EQ(decoded.error().message, DECODE_OUT_OF_MEMORY);
  }
  // Wherever it runs out: in a part read as it streams past as much as anywhere else.
  size_t requests = 0;
  {
    const velmora::test::AllocationFault counting;
    ASSERT_TRUE(decode_save(bytes));
    requests = counting.requests();
  }
  size_t fired = 0;
  for (size_t step = 1; step <= requests; step *= 2) {
    for (const size_t nth : {step, step * 3 / 2}) {
      SCOPED_TRACE(testing::Message() << "request " << nth << " of " << requests);
      velmora::test::AllocationFault fault;
      fault.arm(nth);
      const auto decoded = decode_save(bytes);
      if (!fault.fired()) continue;
      ++fired;
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.error().message, DECODE_OUT_OF_MEMORY);
    }
  }
  EXPECT_GT(fired, 10u);
  EXPECT_TRUE(decode_save(bytes));
}

}  // namespace
}  // namespace velmora::app
