#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "causal_store.h"
#include "colony_record.h"
#include "floor.h"
#include "fnv1a.h"
#include "heap_peak.h"
#include "runner.h"
#include "save_container.h"
#include "session_save.h"
#include "snapshot/snapshot_world.h"
#include "zlib_stream.h"

namespace {

using velmora::app::decode_native_save;
using velmora::app::encode_native_envelope;
using velmora::app::encode_native_save;
using velmora::app::Runner;
using velmora::app::SessionToSave;

// A wall clock that always reads `unix_ms`, so the saved bytes are the same on every run.
velmora::platform::Clocks clocks_at(uint64_t unix_ms) {
  velmora::platform::Clocks clocks;
  clocks.unix_time_ms = [unix_ms] { return unix_ms; };
  return clocks;
}

constexpr size_t SNAPSHOT_BYTES = 6 << 20;
constexpr size_t CAUSAL_RECORDS = 100'000;

// A session as saves see one: a snapshot of several megabytes whose grids compress partly, and a
// long causal history, most of it archived.
struct SaveSession {
  std::vector<uint8_t> snapshot;
  Runner runner;

  SaveSession() : snapshot(SNAPSHOT_BYTES) {
    runner.clocks = clocks_at(1'700'000'000'000);
    uint64_t x = 12345;
    for (size_t i = 0; i < snapshot.size(); ++i) {
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      snapshot[i] = static_cast<uint8_t>((i % 7 == 0) ? (x >> 56) : (i / 4096));
    }
    for (size_t i = 0; i < CAUSAL_RECORDS; ++i) {
      velmora::causality::CausalRecordDraft d;
      d.tick = i;
      d.subject = velmora::records::SubjectRef{velmora::records::SubjectKind::Ant, i % 500};
      d.outcome = velmora::causality::CausalOutcome::TaskChanged;
      d.event_name = "simulation.ant.activity_changed";
      d.factors = {velmora::causality::CausalFactor{"energy", 0.5f, std::nullopt, 1.0f}};
      d.confidence = 0.8f;
      runner.causal.active_store.append(std::move(d));
    }
    runner.replay_log.seed = 12345;
  }

  SessionToSave source() const { return SessionToSave{runner, snapshot, {}, std::nullopt}; }
};

const SaveSession& session() {
  static const SaveSession s;
  return s;
}

std::vector<uint8_t> save_bytes() {
  const SessionToSave src = session().source();
  auto bytes = encode_native_save(
      [&](velmora::app::ByteSink& sink) { return encode_native_envelope(src, sink); });
  return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
}

void label(benchmark::State& state, const std::vector<uint8_t>& container) {
  velmora::Fnv1a h;
  h.bytes(container);
  state.SetLabel("container " + std::to_string(container.size()) + " bytes, digest " +
                 std::to_string(h.value()));
}

void BM_EncodeNativeSave(benchmark::State& state) {
  session();
  size_t size = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> bytes = save_bytes();
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["container_bytes"] = static_cast<double>(size);
  label(state, save_bytes());
}
BENCHMARK(BM_EncodeNativeSave)->Unit(benchmark::kMillisecond);

void BM_DecodeNativeSave(benchmark::State& state) {
  const std::vector<uint8_t> bytes = save_bytes();
  for (auto _ : state) {
    auto envelope = decode_native_save(bytes);
    benchmark::DoNotOptimize(envelope);
  }
  label(state, bytes);
}
BENCHMARK(BM_DecodeNativeSave)->Unit(benchmark::kMillisecond);

// A save of a few megabytes whose envelope inflates to the whole 1 GiB allowed: a world
// snapshot of zeros, which no load accepts. The zeros come from calloc and are only read while
// the save is written, and are given back when it is.
std::vector<uint8_t> inflating_save_bytes() {
  constexpr size_t SNAPSHOT_ZEROS = (size_t{1} << 30) - 4096;
  const std::unique_ptr<uint8_t, decltype(&std::free)> zeros(
      static_cast<uint8_t*>(std::calloc(SNAPSHOT_ZEROS, 1)), &std::free);
  Runner runner;
  runner.clocks = clocks_at(0);
  const SessionToSave s{
      runner, std::span<const uint8_t>(zeros.get(), SNAPSHOT_ZEROS), {}, std::nullopt};
  auto bytes = encode_native_save(
      [&](velmora::app::ByteSink& sink) { return encode_native_envelope(s, sink); });
  return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
}

// Refusing that save as a load does, up to the snapshot's refusal, against its floor (vs_floor):
// inflating the stream once into a buffer of the declared length. peak_x_inflated is the most
// heap held at once over the bytes inflated.
void BM_RefuseInflatingSave(benchmark::State& state) {
  const std::vector<uint8_t> bytes = inflating_save_bytes();
  const auto stream = std::span<const uint8_t>(bytes).subspan(velmora::app::CONTAINER_HEADER_BYTES);
  size_t declared = 0;
  for (size_t i = 0; i < 8; ++i) declared |= size_t{bytes[8 + i]} << (8 * i);
  size_t peak = 0;
  bool refused = true;
  double subject_seconds = 0.0, floor_seconds = 0.0;
  for (auto _ : state) {
    const velmora::bench::HeapPeak heap;
    subject_seconds +=
        velmora::bench::seconds_of([&] { refused = !velmora::app::decode_save(bytes); });
    peak = std::max(peak, heap.bytes());
    state.PauseTiming();
    floor_seconds += velmora::bench::seconds_of([&] {
      auto inflated = velmora::causality::inflate_bytes(stream, declared, declared);
      benchmark::DoNotOptimize(inflated);
    });
    state.ResumeTiming();
  }
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["peak_x_inflated"] = static_cast<double>(peak) / static_cast<double>(declared);
  label(state, bytes);
}
BENCHMARK(BM_RefuseInflatingSave)->Unit(benchmark::kMillisecond)->Iterations(2);

// A session whose one colony record holds a long text, as a colony's notes may: the envelope is
// little besides that text.
constexpr size_t LONG_TEXT_BYTES = 128 << 20;

const Runner& long_text_runner() {
  static const Runner r = [] {
    Runner runner;
    runner.clocks = clocks_at(1'700'000'000'000);
    runner.replay_log.seed = 12345;
    std::string text(LONG_TEXT_BYTES, 't');
    for (size_t i = 0; i < text.size(); i += 4096)
      text[i] = static_cast<char>('a' + (i >> 12) % 26);
    runner.colony_records[2] = velmora::app::ColonyRecord{7, 8, std::move(text), 1u, true, {9}};
    return runner;
  }();
  return r;
}

std::vector<uint8_t> long_text_save_bytes() {
  const std::vector<uint8_t> snapshot = {0xAA, 0xBB};
  const SessionToSave s{long_text_runner(), snapshot, {}, std::nullopt};
  auto bytes = encode_native_save(
      [&](velmora::app::ByteSink& sink) { return encode_native_envelope(s, sink); });
  return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
}

// Decoding that save against its floor (vs_floor): inflating the stream once into a buffer of
// the declared length. What lies between is the text's one copy into its own string.
void BM_DecodeLongTextSave(benchmark::State& state) {
  const std::vector<uint8_t> bytes = long_text_save_bytes();
  const auto stream = std::span<const uint8_t>(bytes).subspan(velmora::app::CONTAINER_HEADER_BYTES);
  size_t declared = 0;
  for (size_t i = 0; i < 8; ++i) declared |= size_t{bytes[8 + i]} << (8 * i);
  bool decoded = true;
  double subject_seconds = 0.0, floor_seconds = 0.0;
  for (auto _ : state) {
    subject_seconds += velmora::bench::seconds_of([&] {
      auto envelope = decode_native_save(bytes);
      decoded = envelope && envelope->colony_records.size() == 1;
      benchmark::DoNotOptimize(envelope);
    });
    state.PauseTiming();
    floor_seconds += velmora::bench::seconds_of([&] {
      auto inflated = velmora::causality::inflate_bytes(stream, declared, declared);
      benchmark::DoNotOptimize(inflated);
    });
    state.ResumeTiming();
  }
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  state.counters["decoded"] = decoded ? 1 : 0;
  label(state, bytes);
}
BENCHMARK(BM_DecodeLongTextSave)->Unit(benchmark::kMillisecond)->Iterations(3);

// Saving it against its floor (vs_floor): compressing the envelope's bytes once, at the level
// saves use.
void BM_EncodeLongTextSave(benchmark::State& state) {
  const std::vector<uint8_t> bytes = long_text_save_bytes();
  const auto stream = std::span<const uint8_t>(bytes).subspan(velmora::app::CONTAINER_HEADER_BYTES);
  size_t declared = 0;
  for (size_t i = 0; i < 8; ++i) declared |= size_t{bytes[8 + i]} << (8 * i);
  const auto envelope = velmora::causality::inflate_bytes(stream, declared, declared);
  if (!envelope) {
    state.SkipWithError("the long-text save does not inflate");
    return;
  }
  const std::vector<uint8_t> snapshot = {0xAA, 0xBB};
  const SessionToSave s{long_text_runner(), snapshot, {}, std::nullopt};
  bool same = true;
  double subject_seconds = 0.0, floor_seconds = 0.0;
  for (auto _ : state) {
    subject_seconds += velmora::bench::seconds_of([&] {
      auto saved = encode_native_save(
          [&](velmora::app::ByteSink& sink) { return encode_native_envelope(s, sink); });
      same = saved && *saved == bytes;
      benchmark::DoNotOptimize(saved);
    });
    state.PauseTiming();
    floor_seconds += velmora::bench::seconds_of([&] {
      auto deflated = velmora::causality::deflate_bytes(*envelope, 3);
      benchmark::DoNotOptimize(deflated);
    });
    state.ResumeTiming();
  }
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  state.counters["same_bytes"] = same ? 1 : 0;
  label(state, bytes);
}
BENCHMARK(BM_EncodeLongTextSave)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
