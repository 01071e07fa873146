#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "causal_store.h"
#include "encoding/compact.h"
#include "floor.h"
#include "fnv1a.h"
#include "heap_peak.h"

namespace {

using velmora::causality::CausalRecord;
using velmora::causality::CausalRecordDraft;
using velmora::causality::CausalStore;
using velmora::causality::CauseOrigin;
using velmora::causality::MAX_DURABLE_RECORDS;
using velmora::causality::SubjectKind;

constexpr uint64_t HISTORY = 1'000'000;

// Shaped like an ant's activity change, the commonest durable record of a running colony.
CausalRecordDraft change_record(uint64_t i) {
  CausalRecordDraft d;
  d.tick = i / 4;
  d.subject = {SubjectKind::Ant, i % 1500};
  d.outcome = velmora::causality::CausalOutcome::TaskChanged;
  d.factors = {{"activity Wander->Feed", 1.0f, std::nullopt, 1.0f},
               {"energy", static_cast<float>(i % 100) / 100.0f, 0.2f, 0.5f}};
  d.causes = {i};
  d.confidence = 1.0f;
  d.related = {{SubjectKind::Tile, i % 172848}};
  d.origins = {CauseOrigin::subsystem("simulation")};
  d.event_name = "simulation.ant.activity_changed";
  d.facts = {{"from", std::string("Wander")}, {"to", std::string("Feed")}};
  return d;
}

// Appends the whole history, checking after every append how many durable records the store
// holds decoded.
size_t fill(CausalStore& store) {
  size_t most_decoded = 0;
  for (uint64_t i = 0; i < HISTORY; ++i) {
    store.append(change_record(i));
    most_decoded = std::max(most_decoded, store.durable().size());
  }
  return most_decoded;
}

void digest(velmora::Fnv1a& h, const CausalRecord& r) {
  h.word(r.seq);
  h.word(r.tick);
  h.word(r.subject.id);
}

void BM_AppendDurableHistory(benchmark::State& state) {
  size_t most_decoded = 0;
  uint64_t blocks = 0;
  for (auto _ : state) {
    CausalStore store;
    most_decoded = fill(store);
    blocks = store.blocks().size();
    benchmark::DoNotOptimize(store.next_seq());
  }
  if (most_decoded > MAX_DURABLE_RECORDS) state.SkipWithError("too many decoded durable records");
  state.counters["most_decoded_durable"] = static_cast<double>(most_decoded);
  state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_AppendDurableHistory)->Unit(benchmark::kMillisecond);

// Reads the whole history in one direction; counters: records read, their digest and the most
// heap a read holds at once.
void read_history(benchmark::State& state, bool backwards) {
  static const CausalStore store = [] {
    CausalStore s;
    fill(s);
    return s;
  }();
  uint64_t count = 0;
  uint64_t value = 0;
  size_t peak = 0;
  for (auto _ : state) {
    const velmora::bench::HeapPeak heap;
    velmora::Fnv1a h;
    count = 0;
    auto it = store.iter();
    while (const CausalRecord* r = backwards ? it.next_back() : it.next()) {
      digest(h, *r);
      ++count;
    }
    value = h.value();
    peak = std::max(peak, heap.bytes());
  }
  if (count != HISTORY) state.SkipWithError("the read missed records");
  state.counters["records"] = static_cast<double>(count);
  state.counters["digest_low32"] = static_cast<double>(value & 0xFFFFFFFFu);
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
}

void BM_ReadHistoryAscending(benchmark::State& state) { read_history(state, false); }
void BM_ReadHistoryDescending(benchmark::State& state) { read_history(state, true); }
BENCHMARK(BM_ReadHistoryAscending)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHistoryDescending)->Unit(benchmark::kMillisecond);

// The saved form of a long history: 100,000 records, most of them archived once read back.
const std::vector<uint8_t>& saved_history() {
  static const std::vector<uint8_t> bytes = [] {
    CausalStore s;
    for (uint64_t i = 0; i < 100'000; ++i) s.append(change_record(i));
    return velmora::causality::encode_causal_store(s);
  }();
  return bytes;
}

// Finding where a saved store ends (skipping) and reading it whole, each against its floor
// (vs_floor): one FNV-1a pass over the same bytes, the least that looks at every byte.
void saved_history_pass(benchmark::State& state, bool skip) {
  const std::vector<uint8_t>& bytes = saved_history();
  double subject_seconds = 0.0, floor_seconds = 0.0;
  bool ok = true;
  uint64_t floor_hash = 0;
  for (auto _ : state) {
    subject_seconds += velmora::bench::seconds_of([&] {
      velmora::sim::CompactReader r(bytes);
      if (skip) {
        velmora::causality::skip_causal_store(r);
      } else {
        CausalStore store;
        velmora::causality::read_causal_store(r, store);
        benchmark::DoNotOptimize(store.next_seq());
      }
      ok = ok && !r.failed() && r.remaining() == 0;
    });
    floor_seconds += velmora::bench::seconds_of([&] {
      velmora::Fnv1a h;
      h.bytes(bytes);
      floor_hash = h.value();
    });
  }
  if (!ok) state.SkipWithError("the saved history did not read");
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  state.counters["saved_bytes"] = static_cast<double>(bytes.size());
  state.counters["digest_low32"] = static_cast<double>(floor_hash & 0xFFFFFFFFu);
}

void BM_SkipSavedHistory(benchmark::State& state) { saved_history_pass(state, true); }
void BM_ReadSavedHistory(benchmark::State& state) { saved_history_pass(state, false); }
BENCHMARK(BM_SkipSavedHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSavedHistory)->Unit(benchmark::kMillisecond);

}  // namespace
