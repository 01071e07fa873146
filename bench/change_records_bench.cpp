#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "causal_store.h"
#include "change_records.h"
#include "heap_peak.h"

namespace {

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

}  // namespace
