// Appends to a colony's capped lists in their steady state, already full, so that every append
// drops the oldest entry: the event log (push_event) and the changed tiles (append_changed_tile).
// The floor of each is the least any list keeping the newest entries must do: copying the same
// entries into a fixed array of the list's capacity, slot after slot. Both run in the same
// iteration, interleaved, so the ratio holds on a busy machine. Counters: time per append, the
// multiple of the floor, and a digest of the entries kept after a fixed number of appends made
// before the timed loop, so a change that keeps other entries shows.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "floor.h"
#include "fnv1a.h"
#include "stores/world_events.h"
#include "world/colony_fields.h"

namespace {

using velmora::sim::ChangedTiles;
using velmora::sim::EventLog;
using velmora::sim::EventPayload;
using velmora::sim::TilePos;
using velmora::sim::WorldEvent;
using velmora::sim::WorldEventKind;

// Appends per iteration: many times the capacity, as a tick draining a long queue of commands
// logs one event each.
constexpr uint32_t APPENDS = 65'536;
constexpr uint64_t TICK = 7;

EventPayload payload_of(uint32_t i) {
  EventPayload p;
  p.item = i;
  p.value = i;
  return p;
}

TilePos tile_of(uint32_t i) {
  return TilePos{static_cast<uint16_t>(i % 400), static_cast<uint16_t>(i / 400 % 300)};
}

void report(benchmark::State& state, double subject_s, double floor_s, uint64_t digest) {
  velmora::bench::report_floor(state, subject_s, floor_s);
  const double appends = static_cast<double>(state.iterations()) * APPENDS;
  state.counters["ns_per_append"] = appends > 0 ? subject_s / appends * 1e9 : 0.0;
  state.counters["digest_low32"] = static_cast<double>(digest & 0xFFFFFFFFu);
}

void BM_EventLogAppendPastCapacity(benchmark::State& state) {
  EventLog log;
  uint32_t next = 0;
  for (; next < APPENDS; ++next) {
    push_event(log, TICK, WorldEventKind::FoodPlaced, 3, 4, payload_of(next));
  }
  velmora::Fnv1a h;
  for (const WorldEvent& e : log) {
    h.word(e.seq);
    h.word(e.value);
  }
  static std::array<WorldEvent, velmora::sim::EVENT_LOG_CAPACITY> floor_slots;
  uint64_t floor_seq = 0;
  double subject_s = 0.0, floor_s = 0.0;
  for (auto _ : state) {
    const uint32_t from = next;
    subject_s += velmora::bench::seconds_of([&] {
      for (; next < from + APPENDS; ++next) {
        push_event(log, TICK, WorldEventKind::FoodPlaced, 3, 4, payload_of(next));
      }
    });
    floor_s += velmora::bench::seconds_of([&] {
      for (uint32_t i = from; i < from + APPENDS; ++i) {
        WorldEvent& e = floor_slots[i % floor_slots.size()];
        static_cast<EventPayload&>(e) = payload_of(i);
        e.seq = ++floor_seq;
        e.tick = TICK;
        e.kind = WorldEventKind::FoodPlaced;
        e.x = 3;
        e.y = 4;
      }
      benchmark::DoNotOptimize(floor_slots.data());
      benchmark::ClobberMemory();
    });
  }
  report(state, subject_s, floor_s, h.value());
}
BENCHMARK(BM_EventLogAppendPastCapacity)->Unit(benchmark::kMicrosecond);

void BM_ChangedTilesAppendPastCapacity(benchmark::State& state) {
  ChangedTiles tiles;
  uint32_t next = 0;
  for (; next < APPENDS; ++next) append_changed_tile(tiles, tile_of(next));
  velmora::Fnv1a h;
  for (const TilePos& t : tiles) h.word(uint64_t{t.x} << 16 | t.y);
  static std::array<TilePos, velmora::sim::CHANGED_TILES_KEPT> floor_slots;
  double subject_s = 0.0, floor_s = 0.0;
  for (auto _ : state) {
    const uint32_t from = next;
    subject_s += velmora::bench::seconds_of([&] {
      for (; next < from + APPENDS; ++next) append_changed_tile(tiles, tile_of(next));
    });
    floor_s += velmora::bench::seconds_of([&] {
      for (uint32_t i = from; i < from + APPENDS; ++i) {
        floor_slots[i % floor_slots.size()] = tile_of(i);
      }
      benchmark::DoNotOptimize(floor_slots.data());
      benchmark::ClobberMemory();
    });
  }
  report(state, subject_s, floor_s, h.value());
}
BENCHMARK(BM_ChangedTilesAppendPastCapacity)->Unit(benchmark::kMicrosecond);

}  // namespace
