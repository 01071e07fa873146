// The shared site: the rival-contact pass over five colonies, apart and mingled, and one
// multi-colony step of three colonies beside three single-colony ticks of such a colony.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench_world.h"
#include "ecosystem/construction.h"
#include "ecosystem/ecosystem.h"
#include "ecosystem/founding.h"
#include "world/world.h"

namespace {

using namespace velmora::sim;

constexpr uint32_t BAND_CENTRES[] = {60, 160, 260, 360, 460};

// Five colonies on the default world's site, each given `ants` foragers on the surface: apart,
// each colony keeps to ninety columns of its own; mingled, the colonies share every column in
// turn, and the contact limit ends the pass early.
Ecosystem five_colonies(int ants, bool mingled) {
  World first = default_world(velmora::bench::BENCH_SEED, 1);
  auto [site, colony] = World::split(std::move(first));
  Ecosystem eco;
  Ecosystem::push_colony(eco.colonies, std::move(colony));
  for (uint32_t k = 1; k < 5; ++k) {
    World w = found_colony_world(std::move(site), static_cast<uint16_t>(BAND_CENTRES[k]), 40,
                                 velmora::bench::BENCH_SEED + k, 0, k + 1, MAP_WIDTH, MAP_HEIGHT);
    auto [next_site, next] = World::split(std::move(w));
    site = std::move(next_site);
    Ecosystem::push_colony(eco.colonies, std::move(next));
  }
  eco.site = std::move(site);
  for (uint32_t k = 0; k < 5; ++k) {
    Colony& c = eco.colonies[k];
    for (int i = 0; i < ants; ++i) {
      const auto step = static_cast<uint32_t>(i);
      const uint32_t x = mingled ? 10 + (step * 5 + k) % 530 : BAND_CENTRES[k] - 45 + step % 90;
      const Vec2f p = tile_centre(x, 4 + step / 530 % 4);
      c.ants.spawn(p.x, p.y, AntRole::Forager, BehaviourState::Wander, 128, 6'000'000,
                   {0.5f, 1, c.colony_id});
    }
  }
  return eco;
}

void BM_RivalContacts(benchmark::State& state) {
  const auto ants = static_cast<int>(state.range(0));
  const bool mingled = state.range(1) != 0;
  Ecosystem eco = five_colonies(ants, mingled);
  std::vector<AntStore> stores;
  for (const Colony& c : eco.colonies) stores.push_back(c.ants);
  uint64_t contacts = 0;
  for (auto _ : state) {
    run_rival_contacts(eco);
    contacts = eco.rival_contacts;
    // Every run meets the same ants at full health.
    state.PauseTiming();
    for (size_t k = 0; k < stores.size(); ++k) eco.colonies[k].ants = stores[k];
    eco.site.corpses.clear();
    eco.rival_contacts = 0;
    state.ResumeTiming();
  }
  state.counters["contacts"] = static_cast<double>(contacts);
}
BENCHMARK(BM_RivalContacts)
    ->ArgNames({"ants", "mingled"})
    ->Args({250, 0})
    ->Args({1'000, 0})
    ->Args({1'000, 1})
    ->Unit(benchmark::kMicrosecond);

// Grows a colony to `ants` with foragers at its nest.
void grow(Colony& c, size_t ants) {
  const Vec2f at = tile_centre(c.nest_entrance.x, c.nest_entrance.y);
  while (c.ants.size() < ants) {
    c.ants.spawn(at.x, at.y, AntRole::Forager, BehaviourState::Wander, 128, 6'000'000,
                 {0.5f, 1, c.colony_id});
  }
}

WorldSetup three_colonies() {
  WorldSetup s;
  s.world_seed = velmora::bench::BENCH_SEED;
  s.primary = ColonySetup{.colony_id = 1, .colony_seed = 10, .nest_x = 277, .nest_y = 40};
  s.rivals.push_back(ColonySetup{.colony_id = 2, .colony_seed = 20, .nest_x = 150, .nest_y = 40});
  s.rivals.push_back(ColonySetup{.colony_id = 3, .colony_seed = 30, .nest_x = 400, .nest_y = 40});
  return s;
}

void label(benchmark::State& state, uint64_t digest) {
  char text[40];
  std::snprintf(text, sizeof text, "digest %016llx", static_cast<unsigned long long>(digest));
  state.SetLabel(text);
}

void BM_MultiColonyStep3x500(benchmark::State& state) {
  Ecosystem eco = *build_ecosystem_from_setup(three_colonies());
  for (Colony& c : eco.colonies) grow(c, 500);
  auto taken = Ecosystem::take_colony(std::move(eco), 1);
  World w = std::move(taken->world);
  EcosystemSession session = std::move(taken->session);
  // The first steps spread the crowds at the nests; measure the settled site.
  for (int i = 0; i < 8; ++i) w = Ecosystem::advance(session, std::move(w));
  for (auto _ : state) {
    w = Ecosystem::advance(session, std::move(w));
    benchmark::DoNotOptimize(w.trail.values.data());
  }
  label(state, w.state_hash());
}
// A fixed number of steps, so the digest in the label names one state.
BENCHMARK(BM_MultiColonyStep3x500)->Unit(benchmark::kMicrosecond)->Iterations(500);

// The same work a colony at a time: three worlds of one such colony each, ticked alone.
void BM_ThreeSingleColonyTicks500(benchmark::State& state) {
  std::vector<World> worlds;
  for (int k = 0; k < 3; ++k) {
    World w = default_world(velmora::bench::BENCH_SEED + static_cast<uint64_t>(k), 1);
    grow(w, 500);
    w.rebuild_navigation();
    w.grow_scratch();
    for (int i = 0; i < 8; ++i) w.tick(true, true);
    worlds.push_back(std::move(w));
  }
  for (auto _ : state) {
    for (World& w : worlds) w.tick(true, true);
    benchmark::DoNotOptimize(worlds.front().trail.values.data());
  }
  label(state, worlds.front().state_hash());
}
BENCHMARK(BM_ThreeSingleColonyTicks500)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
