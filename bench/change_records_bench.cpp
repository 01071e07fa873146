#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "bench_world.h"
#include "causal_store.h"
#include "change_records.h"
#include "floor.h"
#include "heap_peak.h"
#include "runner.h"
#include "session_tick.h"

namespace {

using velmora::causality::ActivityFields;
using velmora::causality::CausalRecord;
using velmora::causality::CausalRecordDraft;
using velmora::causality::CausalStore;
using velmora::causality::ChangeBaselines;
using velmora::records::AntView;
using velmora::records::BroodRow;
using velmora::records::FrameSnapshot;
using velmora::records::ItemRow;

constexpr uint32_t ANTS = 5000;

// A standard habitat with 5,000 ants of two colonies, some brood and some food, every ant
// remembering a food tile.
FrameSnapshot busy_frame() {
  FrameSnapshot frame;
  frame.width = 554;
  frame.height = 312;
  frame.tile_size_px = 8;
  std::vector<AntView> ants(ANTS);
  for (uint32_t i = 0; i < ANTS; ++i) {
    AntView& a = ants[i];
    a.colony_id = 1 + i % 2;
    a.id = {i / 2, 1 + i % 7};
    a.position_px = {static_cast<float>(i % 4000), static_cast<float>(i % 2400)};
    a.activity = static_cast<velmora::sim::Activity>(i % 18);
    a.health = static_cast<float>(i % 100) / 100.0f;
    a.bioburden = static_cast<float>(i % 90) / 100.0f;
    a.starving_ticks = i % 3;
    a.food_hint = velmora::sim::TilePos{static_cast<uint16_t>(i % 500), 20};
  }
  std::vector<BroodRow> brood(800);
  for (uint32_t i = 0; i < brood.size(); ++i) {
    brood[i].id = i;
    brood[i].colony_id = 1 + i % 2;
  }
  std::vector<ItemRow> items(300);
  for (uint32_t i = 0; i < items.size(); ++i) {
    items[i].id = velmora::records::item_frame_id(velmora::records::ItemFamily::Food, i);
    items[i].units = 20;
  }
  frame.ants = std::make_shared<const std::vector<AntView>>(std::move(ants));
  frame.brood = std::make_shared<const std::vector<BroodRow>>(std::move(brood));
  frame.items = std::make_shared<const std::vector<ItemRow>>(std::move(items));
  return frame;
}

size_t baseline_entries(const ChangeBaselines& b) {
  using velmora::causality::AntFacet;
  using velmora::causality::known_ants;
  return known_ants(b, AntFacet::Activity) + known_ants(b, AntFacet::Condition) +
         known_ants(b, AntFacet::State) + b.brood.size() + b.item.size();
}

// A frame like the last one, the common case: the observers must record nothing, keep their
// baselines as they are and allocate nothing.
void BM_ObserveUnchangedFrame(benchmark::State& state) {
  const FrameSnapshot frame = busy_frame();
  ChangeBaselines baselines;
  CausalStore store;
  velmora::causality::fill_change_baselines(baselines, frame);
  const size_t entries = baseline_entries(baselines);
  size_t peak = 0;
  for (auto _ : state) {
    const velmora::bench::HeapPeak heap;
    velmora::causality::observe_activity_changes(baselines, store, frame);
    velmora::causality::observe_condition_changes(baselines, store, frame);
    velmora::causality::observe_entity_changes(baselines, store, frame);
    peak = std::max(peak, heap.bytes());
  }
  if (store.record_count() != 0) state.SkipWithError("an unchanged frame made records");
  if (baseline_entries(baselines) != entries) state.SkipWithError("the baselines changed size");
  state.counters["records"] = static_cast<double>(store.record_count());
  state.counters["baseline_entries"] = static_cast<double>(baseline_entries(baselines));
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_ObserveUnchangedFrame)->Unit(benchmark::kMicrosecond);

// The baselines a load takes from a frame listing a million items (placed upgrades each have a
// row), into fresh baselines as a load fills them. The floor reads every row once and writes one
// entry for it into a flat list, its room taken once: what any baseline of every item costs at
// least.
void BM_FillBaselinesOfManyItems(benchmark::State& state) {
  constexpr uint32_t ITEMS = 1'000'000;
  FrameSnapshot frame;
  std::vector<ItemRow> items(ITEMS);
  for (uint32_t i = 0; i < ITEMS; ++i) {
    items[i].id = velmora::records::item_frame_id(velmora::records::ItemFamily::Food, i);
    items[i].tile = {static_cast<uint16_t>(i % 554), static_cast<uint16_t>(i / 554 % 312)};
    items[i].units = 20;
  }
  frame.items = std::make_shared<const std::vector<ItemRow>>(std::move(items));
  const std::span<const ItemRow> rows = velmora::records::rows(frame.items);
  double fill_seconds = 0.0, floor_seconds = 0.0;
  size_t filled = 0, floored = 0;
  std::vector<std::pair<uint32_t, velmora::causality::ItemBaseline>> flat;
  flat.reserve(rows.size());
  for (auto _ : state) {
    {
      ChangeBaselines baselines;
      fill_seconds += velmora::bench::seconds_of(
          [&] { velmora::causality::fill_change_baselines(baselines, frame); });
      filled = baselines.item.size();
    }
    flat.clear();
    floor_seconds += velmora::bench::seconds_of([&] {
      for (const ItemRow& r : rows) {
        flat.emplace_back(r.id, velmora::causality::ItemBaseline{r.claimant_colony, r.units,
                                                                 r.tile.x, r.tile.y, r.kind});
      }
      benchmark::DoNotOptimize(flat.data());
    });
    floored = flat.size();
  }
  if (filled != floored) state.SkipWithError("the baselines missed an item");
  state.counters["fill_ms"] = fill_seconds / static_cast<double>(state.iterations()) * 1e3;
  velmora::bench::report_floor(state, fill_seconds, floor_seconds);
}
BENCHMARK(BM_FillBaselinesOfManyItems)->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr uint64_t OBSERVED_SESSION_FRAMES = 240;

// What the observers read of the frames of the standard colony's session ticks: the lists and
// the sky, without the field layers (every frame is observed against the field grids of the last
// tick), so that many frames fit in memory.
struct ObservedSessionFrames {
  std::vector<FrameSnapshot> frames;
  std::vector<float> oxygen, carbon_dioxide, organic_load, microbial_pressure;
  ActivityFields fields() const {
    return {oxygen, carbon_dioxide, organic_load, microbial_pressure, velmora::sim::MAP_WIDTH};
  }
};

ObservedSessionFrames observed_session_frames(velmora::sim::World world) {
  velmora::app::Runner r = velmora::app::Runner::from_world(std::move(world));
  ObservedSessionFrames out;
  for (uint64_t i = 0; i <= OBSERVED_SESSION_FRAMES; ++i) {
    velmora::app::tick_active(r, false, false, true);
    const FrameSnapshot& f = *r.frame();
    FrameSnapshot kept;
    kept.tick = f.tick;
    kept.width = f.width;
    kept.height = f.height;
    kept.tile_size_px = f.tile_size_px;
    kept.weather = f.weather;
    kept.wind = f.wind;
    kept.raining = f.raining;
    kept.temperature_event = f.temperature_event;
    kept.surface_temperature = f.surface_temperature;
    kept.ants = f.ants;
    kept.brood = f.brood;
    kept.items = f.items;
    out.frames.push_back(std::move(kept));
  }
  const velmora::sim::FieldGrids& grids = r.world.site.fields;
  out.oxygen = grids.oxygen;
  out.carbon_dioxide = grids.carbon_dioxide;
  out.organic_load = grids.organic_load;
  out.microbial_pressure = grids.microbial_pressure;
  return out;
}

CausalRecordDraft draft_of_stored_record(const CausalRecord& r) {
  CausalRecordDraft d;
  d.tick = r.tick;
  d.subject = r.subject;
  d.outcome = r.outcome;
  d.factors = r.factors;
  d.causes = r.causes;
  d.confidence = r.confidence;
  d.related = r.related;
  d.origins = r.origins;
  d.source = r.source;
  d.stage = r.stage;
  d.severity = r.severity;
  d.tier = r.tier;
  d.event_name = r.event_name;
  d.facts = r.facts;
  d.wall_clock_ms = r.wall_clock_ms;
  return d;
}

// The values of an ant the observers compare, summed, so that reading them cannot be left out.
float compared_ant_values(const FrameSnapshot& frame) {
  float sum = 0.0f;
  for (const AntView& a : velmora::records::rows(frame.ants)) {
    sum += a.health + a.bioburden + static_cast<float>(a.activity) + static_cast<float>(a.role) +
           static_cast<float>(a.infected) + static_cast<float>(a.starving_ticks) +
           static_cast<float>(a.dehydrated_ticks) + static_cast<float>(a.food_hint.has_value()) +
           static_cast<float>(a.water_hint.has_value()) + static_cast<float>(a.colony_id) +
           static_cast<float>(a.id.index);
  }
  return sum;
}

// The observers over the frames of 240 session ticks of a world, each iteration from
// baselines taken from the first frame into an empty store. The floor does what no observer can
// avoid, interleaved in the same run: it reads the values compared of every ant of every frame
// and appends the same records, already built, to an empty store. Both stores must end equal.
// A session observes a frame it has just built, so each frame's rows are read once, untimed,
// before either is timed on it.
void run_change_records_of(benchmark::State& state, velmora::sim::World world) {
  const ObservedSessionFrames session = observed_session_frames(std::move(world));
  const ActivityFields fields = session.fields();
  // The records each frame makes, as drafts, from one run of the observers.
  std::vector<std::vector<CausalRecordDraft>> drafts(session.frames.size());
  {
    ChangeBaselines b;
    CausalStore store;
    velmora::causality::fill_change_baselines(b, session.frames[0]);
    for (size_t f = 1; f < session.frames.size(); ++f) {
      const uint64_t first = store.next_seq();
      velmora::causality::observe_all_changes(b, store, session.frames[f], fields);
      for (const CausalRecord& r : store.durable()) {
        if (r.seq >= first) drafts[f].push_back(draft_of_stored_record(r));
      }
    }
  }
  double observe_seconds = 0.0, floor_seconds = 0.0;
  uint64_t records = 0;
  std::vector<uint8_t> observed, floored;
  float checksum = 0.0f;
  for (auto _ : state) {
    ChangeBaselines b;
    CausalStore store;
    velmora::causality::fill_change_baselines(b, session.frames[0]);
    CausalStore floor_store;
    const double observed_before = observe_seconds;
    for (size_t f = 1; f < session.frames.size(); ++f) {
      const FrameSnapshot& frame = session.frames[f];
      checksum += compared_ant_values(frame);
      floor_seconds += velmora::bench::seconds_of([&] {
        checksum += compared_ant_values(frame);
        for (CausalRecordDraft& d : drafts[f]) floor_store.append_copy(d);
      });
      observe_seconds += velmora::bench::seconds_of(
          [&] { velmora::causality::observe_all_changes(b, store, frame, fields); });
    }
    // The time shown is the observers' alone.
    state.SetIterationTime(observe_seconds - observed_before);
    records = store.next_seq() - 1;
    observed = velmora::causality::encode_causal_store(store);
    floored = velmora::causality::encode_causal_store(floor_store);
  }
  benchmark::DoNotOptimize(checksum);
  if (observed != floored) state.SkipWithError("the floor stored other records");
  velmora::bench::report_floor(state, observe_seconds, floor_seconds);
  state.counters["records_per_frame"] =
      static_cast<double>(records) / static_cast<double>(session.frames.size() - 1);
  const FrameSnapshot& last = session.frames.back();
  state.counters["ants"] = static_cast<double>(velmora::records::rows(last.ants).size());
  state.counters["brood"] = static_cast<double>(velmora::records::rows(last.brood).size());
  state.counters["items"] = static_cast<double>(velmora::records::rows(last.items).size());
  state.counters["observe_us_per_frame"] =
      observe_seconds * 1e6 / static_cast<double>(std::max<int64_t>(state.iterations(), 1)) /
      static_cast<double>(session.frames.size() - 1);
}

void BM_ChangeRecordsOfSessionFrames(benchmark::State& state) {
  run_change_records_of(state, velmora::bench::standard_colony());
}
BENCHMARK(BM_ChangeRecordsOfSessionFrames)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseManualTime();

// The same over the default world's few ants, where the items are most of what is compared.
void BM_ChangeRecordsOfDefaultWorldFrames(benchmark::State& state) {
  run_change_records_of(state, velmora::bench::standard_ground());
}
BENCHMARK(BM_ChangeRecordsOfDefaultWorldFrames)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->UseManualTime();

}  // namespace
