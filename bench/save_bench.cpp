#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "causal_store.h"
#include "fnv1a.h"
#include "save_container.h"

namespace {

using velmora::app::decode_native_save;
using velmora::app::encode_native_envelope;
using velmora::app::encode_native_save;
using velmora::app::EnvelopeSource;

constexpr size_t SNAPSHOT_BYTES = 6 << 20;
constexpr size_t CAUSAL_RECORDS = 100'000;

// A session as saves see one: a snapshot of several megabytes whose grids compress partly, and a
// long causal history, most of it archived.
struct SaveSession {
  std::vector<uint8_t> snapshot;
  velmora::causality::CausalStore store;
  velmora::app::ReplayLog log;

  SaveSession() : snapshot(SNAPSHOT_BYTES) {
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
      store.append(std::move(d));
    }
    log.seed = 12345;
  }

  EnvelopeSource source() const {
    EnvelopeSource s;
    s.saved_at_ms = 1'700'000'000'000;
    s.world_snapshot = snapshot;
    s.replay_log = &log;
    s.causal_store = &store;
    return s;
  }
};

const SaveSession& session() {
  static const SaveSession s;
  return s;
}

std::vector<uint8_t> save_bytes() {
  const EnvelopeSource src = session().source();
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

}  // namespace
