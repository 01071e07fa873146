#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "body_window.h"
#include "causal_store.h"
#include "encoding/compact.h"
#include "floor.h"
#include "fnv1a.h"
#include "heap_peak.h"
#include "zlib_stream.h"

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

// The records a running colony's observers append, refilled into one draft per shape as the
// observers refill theirs: an ant's activity change (three factors, or five with a dig target),
// an item's quantity change and a food discovery (three related subjects).
class ObservedDrafts {
 public:
  ObservedDrafts() {
    using velmora::causality::CausalFactor;
    using velmora::causality::CausalOutcome;
    const auto shaped = [](CausalOutcome outcome, const char* event_name,
                           std::vector<CausalFactor> factors) {
      CausalRecordDraft d;
      d.outcome = outcome;
      d.factors = std::move(factors);
      d.confidence = 0.9f;
      d.origins = {CauseOrigin::subsystem("simulation")};
      d.event_name = event_name;
      return d;
    };
    drafts_[0] = shaped(CausalOutcome::TaskChanged, "simulation.ant.activity_changed",
                        {{"activity Wander->Forage", 5.0f, std::nullopt, 1.0f},
                         {"energy", 0.5f, 0.3f, 0.8f},
                         {"boldness", 0.4f, std::nullopt, 0.35f}});
    drafts_[1] = shaped(CausalOutcome::TaskChanged, "simulation.ant.activity_changed",
                        {{"activity Forage->Dig", 7.0f, std::nullopt, 1.0f},
                         {"energy", 0.5f, 0.3f, 0.8f},
                         {"boldness", 0.4f, std::nullopt, 0.35f},
                         {"dig target x", 120.0f, std::nullopt, 0.8f},
                         {"dig target y", 260.0f, std::nullopt, 0.8f}});
    drafts_[2] = shaped(CausalOutcome::ItemQuantityChanged, "simulation.item.quantity_changed",
                        {{"previous units", 4.0f, std::nullopt, 0.8f},
                         {"remaining units", 3.0f, std::nullopt, 1.0f}});
    drafts_[3] = shaped(CausalOutcome::FoodDiscovered, "simulation.ant.food_discovered",
                        {{"food target x", 310.0f, std::nullopt, 1.0f},
                         {"food target y", 40.0f, std::nullopt, 1.0f},
                         {"memory ticks", 900.0f, 1.0f, 0.8f}});
  }

  // Record `i` of the stream, caused by `cause` when it has one.
  CausalRecordDraft& next(uint64_t i, std::optional<uint64_t> cause) {
    CausalRecordDraft& d = drafts_[SHAPE_OF[i % 8]];
    tile_ = (tile_ * 1103515245u + 12345u) % 172848u;
    d.tick = i / 4;
    d.subject = subject_of(i);
    d.factors[1].value = static_cast<float>(i % 100) / 100.0f;
    d.related.clear();
    d.related.push_back({SubjectKind::Colony, 1});
    d.related.push_back({SubjectKind::Tile, tile_});
    if (d.outcome == velmora::causality::CausalOutcome::FoodDiscovered) {
      d.related.push_back({SubjectKind::Tile, (tile_ + 77) % 172848u});
    }
    d.causes.clear();
    if (cause) d.causes.push_back(*cause);
    return d;
  }

  // The subject record `i` is about.
  static velmora::causality::SubjectRef subject_of(uint64_t i) {
    return SHAPE_OF[i % 8] == 2 ? velmora::causality::SubjectRef{SubjectKind::Item, i % 300}
                                : velmora::causality::SubjectRef{SubjectKind::Ant, i % 600};
  }

 private:
  // Mostly activity changes, as in a running colony.
  static constexpr size_t SHAPE_OF[8] = {0, 0, 0, 1, 0, 2, 0, 3};
  CausalRecordDraft drafts_[4];
  uint64_t tile_ = 1;
};

// Appends of refilled drafts to a store in its steady state (its rings wrapped, its slots
// reused, a compaction every 4,097 durable records), a compaction's worth per iteration, each
// caused by its subject's latest record, against the floor of copying each draft into one record
// by plain assignment. Counters: time per record and the digest of the archive blocks written
// before the timed loop.
void BM_AppendObservedRecords(benchmark::State& state) {
  constexpr uint64_t PER_ITERATION = velmora::causality::KEPT_DURABLE_RECORDS + 1;
  CausalStore store;
  ObservedDrafts drafts;
  const auto append_next = [&](uint64_t i) {
    store.append_copy(drafts.next(i, store.indexed_seq(ObservedDrafts::subject_of(i))));
  };
  uint64_t i = 0;
  for (; i < 4 * PER_ITERATION; ++i) append_next(i);
  velmora::Fnv1a h;
  for (const auto& block : store.blocks()) h.bytes(block.compressed);
  ObservedDrafts floor_drafts;
  CausalRecord copied;
  double subject_seconds = 0.0, floor_seconds = 0.0;
  for (auto _ : state) {
    const uint64_t from = i;
    subject_seconds += velmora::bench::seconds_of([&] {
      for (; i < from + PER_ITERATION; ++i) append_next(i);
    });
    floor_seconds += velmora::bench::seconds_of([&] {
      for (uint64_t k = from; k < from + PER_ITERATION; ++k) {
        const CausalRecordDraft& d = floor_drafts.next(k, k);
        copied.seq = k;
        copied.tick = d.tick;
        copied.subject = d.subject;
        copied.factors = d.factors;
        copied.causes = d.causes;
        copied.related = d.related;
        copied.origins = d.origins;
        copied.event_name = d.event_name;
        copied.facts = d.facts;
        benchmark::DoNotOptimize(copied);
      }
    });
  }
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  const double records =
      static_cast<double>(state.iterations()) * static_cast<double>(PER_ITERATION);
  state.counters["ns_per_record"] = records > 0 ? subject_seconds / records * 1e9 : 0.0;
  state.counters["digest_low32"] = static_cast<double>(h.value() & 0xFFFFFFFFu);
}
BENCHMARK(BM_AppendObservedRecords)->Unit(benchmark::kMillisecond);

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

// The saved form of 100,000 durable records restored from the bytes at hand, as a load restores
// it, against its floor (vs_floor): one FNV-1a pass over the same bytes. The records of most of
// them go into archive blocks straight from where they lie. Shapes: the change records above,
// each naming an ant and a tile, and runs of 64 records naming one ant alone, as a history of
// one subject's records has them.
enum class HistoryShape : int64_t { ChangeRecords = 0, RunsOfOneSubject = 1 };

const std::vector<uint8_t>& saved_history_of(HistoryShape shape) {
  if (shape == HistoryShape::ChangeRecords) return saved_history();
  static const std::vector<uint8_t> bytes = [] {
    CausalStore s;
    for (uint64_t i = 0; i < 100'000; ++i) {
      CausalRecordDraft d = change_record(i);
      d.subject = {SubjectKind::Ant, (i / 64) % 1500};
      d.related.clear();
      s.append(std::move(d));
    }
    return velmora::causality::encode_causal_store(s);
  }();
  return bytes;
}

void BM_RestoreSavedHistoryInPlace(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = saved_history_of(static_cast<HistoryShape>(state.range(0)));
  double subject_seconds = 0.0, floor_seconds = 0.0;
  bool ok = true;
  uint64_t digest = 0;
  uint64_t floor_hash = 0;
  for (auto _ : state) {
    std::optional<CausalStore> restored;
    subject_seconds += velmora::bench::seconds_of([&] {
      auto store = velmora::causality::decode_causal_store(bytes);
      ok = ok && store.has_value();
      if (store) restored.emplace(std::move(*store));
    });
    if (restored) {
      velmora::Fnv1a h;
      h.word(restored->record_count());
      h.word(restored->archived_count());
      for (const auto& [subject, seq] : restored->subject_index().entries()) h.word(seq);
      digest = h.value();
    }
    floor_seconds += velmora::bench::seconds_of([&] {
      velmora::Fnv1a f;
      f.bytes(bytes);
      floor_hash = f.value();
    });
  }
  if (!ok) state.SkipWithError("the saved history did not read");
  benchmark::DoNotOptimize(floor_hash);
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  state.counters["saved_bytes"] = static_cast<double>(bytes.size());
  state.counters["digest_low32"] = static_cast<double>(digest & 0xFFFFFFFFu);
}
BENCHMARK(BM_RestoreSavedHistoryInPlace)
    ->Arg(static_cast<int64_t>(HistoryShape::ChangeRecords))
    ->Arg(static_cast<int64_t>(HistoryShape::RunsOfOneSubject))
    ->Unit(benchmark::kMillisecond);

// Saved stores shaped as a save from outside may shape them, restored against their floor
// (vs_floor): decoding the same records once into a list of their exact size, with nothing
// routed, archived or indexed. The long-text shape archives most of its records, whose compression
// stays part of the restore.
enum class RestoreShape : int64_t { LongTexts = 0, ManySmallStores = 1, LongFrameRing = 2 };

std::vector<std::vector<uint8_t>> saved_stores(RestoreShape shape) {
  const auto saved = [](uint64_t frame_capacity, uint64_t count, uint64_t name_bytes,
                        velmora::causality::RecordTier tier) {
    velmora::sim::CompactWriter w;
    for (uint64_t v : {uint64_t{2048}, frame_capacity, uint64_t{0}, uint64_t{0}, count + 1}) {
      w.write_unsigned(v);
    }
    w.write_length(count);
    CausalRecord r;
    r.subject = {SubjectKind::Ant, 1};
    r.tier = tier;
    r.confidence = 1.0f;
    r.event_name.assign(name_bytes, 'x');
    for (uint64_t seq = 1; seq <= count; ++seq) {
      r.seq = seq;
      r.related = {{SubjectKind::Tile, seq % 97}};
      velmora::sim::compact_write(w, r);
    }
    return std::move(w).take();
  };
  using velmora::causality::RecordTier;
  switch (shape) {
    case RestoreShape::LongTexts:
      return {saved(43200, 20'000, 2'000, RecordTier::Durable)};
    case RestoreShape::ManySmallStores:
      return std::vector<std::vector<uint8_t>>(20'000, saved(43200, 1, 1, RecordTier::Durable));
    case RestoreShape::LongFrameRing:
      return {saved(500'000, 500'000, 1, RecordTier::Frame)};
  }
  return {};
}

void BM_RestoreCraftedStores(benchmark::State& state) {
  const auto shape = static_cast<RestoreShape>(state.range(0));
  const std::vector<std::vector<uint8_t>> stores = saved_stores(shape);
  double subject_seconds = 0.0, floor_seconds = 0.0;
  bool ok = true;
  velmora::Fnv1a h;
  for (auto _ : state) {
    subject_seconds += velmora::bench::seconds_of([&] {
      std::vector<CausalStore> restored;
      restored.reserve(stores.size());
      for (const std::vector<uint8_t>& bytes : stores) {
        auto store = velmora::causality::decode_causal_store(bytes);
        ok = ok && store.has_value();
        if (store) restored.push_back(std::move(*store));
      }
      for (const CausalStore& s : restored) h.word(s.subject_index().size());
    });
    floor_seconds += velmora::bench::seconds_of([&] {
      std::vector<std::vector<CausalRecord>> decoded;
      decoded.reserve(stores.size());
      for (const std::vector<uint8_t>& bytes : stores) {
        velmora::sim::CompactReader r(bytes);
        for (int counter = 0; counter < 5; ++counter) (void)r.read_unsigned<uint64_t>();
        const uint64_t count = r.read_length();
        std::vector<CausalRecord>& records = decoded.emplace_back();
        records.reserve(count);
        for (uint64_t i = 0; i < count && !r.failed(); ++i) {
          velmora::sim::compact_read(r, records.emplace_back());
        }
      }
      benchmark::DoNotOptimize(decoded.data());
    });
  }
  if (!ok) state.SkipWithError("a crafted store did not read");
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  state.counters["stores"] = static_cast<double>(stores.size());
  state.counters["digest_low32"] = static_cast<double>(h.value() & 0xFFFFFFFFu);
}
BENCHMARK(BM_RestoreCraftedStores)
    ->Arg(static_cast<int64_t>(RestoreShape::LongTexts))
    ->Arg(static_cast<int64_t>(RestoreShape::ManySmallStores))
    ->Arg(static_cast<int64_t>(RestoreShape::LongFrameRing))
    ->Unit(benchmark::kMillisecond);

// The saved form of a store holding `records` frame records in seq order, each citing the one
// before it, under a frame ring of `frame_capacity`.
std::vector<uint8_t> saved_frame_ring(uint64_t records, uint64_t frame_capacity) {
  velmora::sim::CompactWriter w;
  for (uint64_t v : {uint64_t{2048}, frame_capacity, uint64_t{0}, uint64_t{0}, records + 1}) {
    w.write_unsigned(v);
  }
  w.write_length(records);
  CausalRecord r;
  r.subject = {SubjectKind::Ant, 1};
  r.outcome = velmora::causality::CausalOutcome::TaskChanged;
  r.tier = velmora::causality::RecordTier::Frame;
  r.confidence = 1.0f;
  r.event_name = "x";
  for (uint64_t seq = 1; seq <= records; ++seq) {
    r.seq = seq;
    r.tick = seq / 4;
    r.causes.assign(seq > 1 ? 1 : 0, seq - 1);
    r.related = {{SubjectKind::Tile, seq % 172848}};
    velmora::sim::compact_write(w, r);
  }
  return std::move(w).take();
}

// A saved frame ring restored against its floor (vs_floor): inflating the same saved form once
// from its zlib stream, as a load does before it reads the store. Counters: the saved and
// compressed bytes, the most heap the restore and the floor each hold at once, and a digest of the
// restored ring's ends and index.
void restore_frame_ring(benchmark::State& state, uint64_t records, uint64_t frame_capacity,
                        const std::vector<uint8_t>& saved, const std::vector<uint8_t>& stream) {
  const uint64_t kept = std::min(records, frame_capacity);
  double subject_seconds = 0.0, floor_seconds = 0.0;
  bool ok = true;
  size_t peak = 0, floor_peak = 0;
  velmora::Fnv1a h;
  for (auto _ : state) {
    subject_seconds += velmora::bench::seconds_of([&] {
      const velmora::bench::HeapPeak heap;
      auto store = velmora::causality::decode_causal_store(saved);
      peak = std::max(peak, heap.bytes());
      ok = ok && store.has_value() && store->frame().size() == kept &&
           store->frame_evicted() == records - kept;
      if (!ok) return;
      h.word(store->frame().seq(0));
      h.word(store->frame().seq(kept - 1));
      h.word(store->subject_index().size());
    });
    floor_seconds += velmora::bench::seconds_of([&] {
      const velmora::bench::HeapPeak heap;
      auto inflated = velmora::causality::inflate_bytes(stream, saved.size(), saved.size());
      floor_peak = std::max(floor_peak, heap.bytes());
      ok = ok && inflated.has_value() && inflated->size() == saved.size();
      benchmark::DoNotOptimize(inflated);
    });
  }
  if (!ok) state.SkipWithError("the saved ring did not read");
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  state.counters["saved_bytes"] = static_cast<double>(saved.size());
  state.counters["stream_bytes"] = static_cast<double>(stream.size());
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
  state.counters["floor_peak_heap_bytes"] = static_cast<double>(floor_peak);
  state.counters["digest_low32"] = static_cast<double>(h.value() & 0xFFFFFFFFu);
}

// A save's frame ring of a million records, as long as its saved capacity lets it be: the ring
// keeps its records as their encodings, so the restore holds about the saved bytes and a start
// per record.
void BM_RestoreLongFrameRing(benchmark::State& state) {
  constexpr uint64_t RECORDS = 1'000'000;
  static const std::vector<uint8_t> saved = saved_frame_ring(RECORDS, RECORDS);
  static const std::vector<uint8_t> stream = *velmora::causality::deflate_bytes(saved, 6);
  restore_frame_ring(state, RECORDS, RECORDS, saved, stream);
}
BENCHMARK(BM_RestoreLongFrameRing)->Unit(benchmark::kMillisecond);

// A crafted save's frame ring of one over five million saved records, deflated as tightly as
// zlib goes: the restore holds room for the one record it keeps, while the floor holds the whole
// inflated form.
void BM_RestoreFrameRingOfOne(benchmark::State& state) {
  constexpr uint64_t RECORDS = 5'000'000;
  static const std::vector<uint8_t> saved = saved_frame_ring(RECORDS, 1);
  static const std::vector<uint8_t> stream = *velmora::causality::deflate_bytes(saved, 9);
  restore_frame_ring(state, RECORDS, 1, saved, stream);
}
BENCHMARK(BM_RestoreFrameRingOfOne)->Unit(benchmark::kMillisecond);

// The saved form of a store holding one frame record and 8,200 durable records with 16 KB names,
// in seq order, the frame record first (ring_first) or last.
std::vector<uint8_t> saved_ring_record_and_long_durable(bool ring_first) {
  constexpr uint64_t DURABLE = 8'200;
  velmora::sim::CompactWriter w;
  for (uint64_t v : {uint64_t{2048}, uint64_t{43200}, uint64_t{0}, uint64_t{0}, DURABLE + 2}) {
    w.write_unsigned(v);
  }
  w.write_length(DURABLE + 1);
  CausalRecord r;
  r.subject = {SubjectKind::Ant, 1};
  r.confidence = 1.0f;
  const auto put = [&](uint64_t seq, velmora::causality::RecordTier tier, size_t name_bytes) {
    r.seq = seq;
    r.tier = tier;
    r.related = {{SubjectKind::Tile, seq % 97}};
    r.event_name.assign(name_bytes, static_cast<char>('a' + seq % 26));
    velmora::sim::compact_write(w, r);
  };
  using velmora::causality::RecordTier;
  if (ring_first) put(1, RecordTier::Frame, 1);
  for (uint64_t i = 0; i < DURABLE; ++i) put(i + (ring_first ? 2 : 1), RecordTier::Durable, 16384);
  if (!ring_first) put(DURABLE + 1, RecordTier::Frame, 1);
  return std::move(w).take();
}

// That store restored through the window a load reads a save's body with (body_window.h), as
// against inflating the same stream whole (vs_floor). peak_heap_mb is the most heap the restore
// holds at once, the window's room and the archive blocks included: a ring record listed first
// should keep no more of the body than one listed last.
void BM_RestoreRingRecordAmongLongDurable(benchmark::State& state) {
  const bool ring_first = state.range(0) == 1;
  const std::vector<uint8_t> saved = saved_ring_record_and_long_durable(ring_first);
  const std::vector<uint8_t> stream = *velmora::causality::deflate_bytes(saved, 1);
  double subject_seconds = 0.0, floor_seconds = 0.0;
  size_t peak = 0;
  bool ok = true;
  velmora::Fnv1a h;
  for (auto _ : state) {
    subject_seconds += velmora::bench::seconds_of([&] {
      const velmora::bench::HeapPeak heap;
      auto window = velmora::app::BodyWindow::open(stream, saved.size(), saved.size());
      if (!window) {
        ok = false;
        return;
      }
      velmora::sim::CompactReader reader(*window);
      CausalStore store;
      velmora::causality::read_causal_store(reader, {}, store);
      peak = std::max(peak, heap.bytes());
      ok = ok && !reader.failed() && store.frame().size() == 1;
      h.word(store.archived_count());
      h.word(store.subject_index().size());
    });
    floor_seconds += velmora::bench::seconds_of([&] {
      auto inflated = velmora::causality::inflate_bytes(stream, saved.size(), saved.size());
      ok = ok && inflated.has_value() && inflated->size() == saved.size();
      benchmark::DoNotOptimize(inflated);
    });
  }
  if (!ok) state.SkipWithError("the saved store did not read");
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  state.counters["saved_mb"] = static_cast<double>(saved.size()) / (1024.0 * 1024.0);
  state.counters["peak_heap_mb"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  state.counters["digest_low32"] = static_cast<double>(h.value() & 0xFFFFFFFFu);
}
BENCHMARK(BM_RestoreRingRecordAmongLongDurable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
