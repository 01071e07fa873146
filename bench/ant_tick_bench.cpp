// The tick of a colony whose ants act, at two sizes, against the same world's tick without its
// workers (the floor: pheromone passes, environment, upkeep), each acting tick followed, untimed,
// by a floor tick so the ratio holds on a busy machine. Each benchmark reports the time per ant
// above that floor, so the two sizes show whether the ant update grows linearly, and the tick's
// multiple of the floor; x_tick_floor is the same tick against the tick's floor benchmark (the
// bare pheromone passes of floor.h). A second colony, a fifth of it builders, digs in ground roomy
// enough that its dig demand stays below high, so every builder's search weighs its candidates
// by their company: the cost that must not grow with the square of the colony.

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "bench_world.h"
#include "floor.h"
#include "world/world.h"

namespace {

using namespace velmora::sim;

constexpr int SETTLE_TICKS = 20;

// Galleries dug across the map every six rows below the surface band and a shaft joining them
// to the nest: room for thousands of ants, as a grown colony has dug.
void dig_galleries(World& w) {
  const TilePos nest = w.nest_entrance;
  for (uint32_t y = 30; y < MAP_HEIGHT - 4; y += 6) {
    for (uint32_t x = 4; x < MAP_WIDTH - 4; ++x)
      w.site.tiles[tile_index(x, y)] = TileMaterial::Tunnel;
  }
  for (uint32_t y = uint32_t{nest.y} + 1; y < MAP_HEIGHT - 4; ++y) {
    w.site.tiles[tile_index(nest.x, y)] = TileMaterial::Tunnel;
  }
}

// Galleries two rows high under every third row below the surface band, and the shaft: more
// than sixteen open tiles per ant for 5,000 ants, so the dig demand is not high.
void dig_roomy_galleries(World& w) {
  const TilePos nest = w.nest_entrance;
  for (uint32_t y = 30; y < MAP_HEIGHT - 4; ++y) {
    if (y % 3 == 2) continue;
    for (uint32_t x = 4; x < MAP_WIDTH - 4; ++x)
      w.site.tiles[tile_index(x, y)] = TileMaterial::Tunnel;
  }
  for (uint32_t y = uint32_t{nest.y} + 1; y < MAP_HEIGHT - 4; ++y) {
    w.site.tiles[tile_index(nest.x, y)] = TileMaterial::Tunnel;
  }
}

constexpr AntRole EVERY_ROLE[] = {AntRole::Nurse,   AntRole::Forager, AntRole::Builder,
                                  AntRole::Forager, AntRole::Nurse,   AntRole::Soldier};
constexpr AntRole A_FIFTH_BUILDERS[] = {AntRole::Nurse, AntRole::Forager, AntRole::Builder,
                                        AntRole::Forager, AntRole::Soldier};

// The default world's founded colony with `workers` more ants of the given roles in turn, spread
// evenly over the standable tiles, brood in the nest, a few patients and two ripe corpses.
template <size_t N>
World acting_colony(int workers, void (*dig)(World&), const AntRole (&roles)[N]) {
  World w = velmora::bench::standard_ground();
  dig(w);
  const TilePos nest = w.nest_entrance;

  std::vector<TilePos> standable;
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
      if (is_standable(w.site.tiles, x, y)) {
        standable.push_back(TilePos{static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
      }
    }
  }
  for (int i = 0; i < workers; ++i) {
    const TilePos t = standable[size_t(i) * standable.size() / size_t(workers)];
    const Vec2f c = tile_centre(t.x, t.y);
    w.ants.spawn(c.x, c.y, roles[size_t(i) % N], BehaviourState::Wander, 128, 6'000'000,
                 {static_cast<float>(i % 10) / 10.0f, 1, 1});
    if (i % 100 == 0) {
      w.ants.infected.back() = 1;
      w.ants.infection_ticks.back() = 700;
    }
  }
  for (int i = 0; i < 40; ++i) {
    w.brood.add(nest.x, nest.y, false, false, 0.5f, 1, 1);
    if (i % 2 == 1) w.brood.stage.back() = BroodStage::Larva;
  }
  for (int i = 0; i < 2; ++i) {
    w.site.corpses.add(nest.x, nest.y, 1);
    w.site.corpses.age.back() = 3'000;
  }
  w.rebuild_navigation();
  // The first ticks spread crowds; measure the settled colony.
  for (int i = 0; i < SETTLE_TICKS; ++i) w.tick(true, true);
  return w;
}

// The world with only its queen (row 0) left.
World without_workers(World w) {
  while (w.ants.size() > 1) w.ants.despawn(w.ants.handle[w.ants.size() - 1]);
  return w;
}

void measure(benchmark::State& state, World w) {
  const int workers = static_cast<int>(w.ants.size()) - 1;
  World floor = without_workers(w);
  velmora::bench::TickFloor passes(w);
  double tick_s = 0.0, floor_s = 0.0, passes_s = 0.0;
  for (auto _ : state) {
    tick_s += velmora::bench::seconds_of([&] { w.tick(true, true); });
    benchmark::DoNotOptimize(w.ants.position.data());
    state.PauseTiming();
    floor_s += velmora::bench::seconds_of([&] { floor.tick(true, true); });
    passes_s += velmora::bench::seconds_of([&] { passes.step(); });
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  const double tick_us = tick_s * 1e6 / n;
  const double floor_us = floor_s * 1e6 / n;
  state.counters["floor_us"] = floor_us;
  state.counters["ns_per_ant"] = (tick_us - floor_us) * 1'000.0 / workers;
  state.counters["x_floor"] = tick_us / floor_us;
  state.counters["x_tick_floor"] = tick_s / passes_s;
  state.counters["dig_demand"] = w.dig_demand;
  velmora::bench::label_with_digest(state, w);
}

void BM_TickActingAnts(benchmark::State& state) {
  measure(state, acting_colony(static_cast<int>(state.range(0)), dig_galleries, EVERY_ROLE));
}
// A fixed number of ticks, so the digest in the label names one state.
BENCHMARK(BM_TickActingAnts)->Arg(500)->Arg(5'000)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_TickDiggingColony(benchmark::State& state) {
  measure(state,
          acting_colony(static_cast<int>(state.range(0)), dig_roomy_galleries, A_FIFTH_BUILDERS));
}
BENCHMARK(BM_TickDiggingColony)
    ->Arg(500)
    ->Arg(5'000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);

// The acting colony of 500 ants with `heaters` heaters placed around its nest, in rows below the
// surface band: every temperature an ant, a brood item or the queen's laying asks for takes the
// heaters' warmth, which must not cost the heaters for each ask.
void BM_TickWarmedColony(benchmark::State& state) {
  World w = acting_colony(500, dig_galleries, EVERY_ROLE);
  const TilePos nest = w.nest_entrance;
  for (int64_t i = 0; i < state.range(0); ++i) {
    const auto x = static_cast<uint16_t>(nest.x - 20 + i % 41);
    const auto y = static_cast<uint16_t>(nest.y + 4 + (i / 41) % 20);
    w.placed_upgrades.push_back(PlacedUpgrade{x, y, PlacedUpgradeKind::Heater});
  }
  measure(state, std::move(w));
}
BENCHMARK(BM_TickWarmedColony)->Arg(0)->Arg(10'000)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
