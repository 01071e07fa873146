// A shared site of five colonies of 8,000 ants each, far more than its standable ground holds at
// four a tile, stepped 100 times: every step the crowding spread meets crowded tiles by the
// hundred, most of them with no room left anywhere. With 2,000 ants each, the crowded tiles
// find room, but far from most of them. Its floor (vs_floor) steps the same five colonies 100
// times with a tenth of the ants, which the site holds without crowding, timed ten times over, so
// both sides carry as many ant turns through every phase.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <utility>

#include "bench_world.h"
#include "ecosystem/construction.h"
#include "ecosystem/ecosystem.h"
#include "floor.h"
#include "setup/world_setup.h"
#include "world/world.h"

namespace {

using namespace velmora::sim;

constexpr int STEPS = 100;
constexpr uint16_t NESTS[] = {60, 170, 277, 390, 500};

struct CrowdedSite {
  World world;
  EcosystemSession session;

  void step() { world = Ecosystem::advance(session, std::move(world)); }
};

// Five colonies, each grown to `ants` with foragers at its nest entrance.
CrowdedSite five_colonies(size_t ants) {
  WorldSetup s;
  s.world_seed = velmora::bench::BENCH_SEED;
  s.primary = ColonySetup{.colony_id = 1, .colony_seed = 10, .nest_x = NESTS[0], .nest_y = 40};
  for (uint32_t k = 1; k < 5; ++k) {
    s.rivals.push_back(ColonySetup{
        .colony_id = k + 1, .colony_seed = 10 * (k + 1), .nest_x = NESTS[k], .nest_y = 40});
  }
  Ecosystem eco = *build_ecosystem_from_setup(s);
  for (Colony& c : eco.colonies) {
    const Vec2f at = tile_centre(c.nest_entrance.x, c.nest_entrance.y);
    while (c.ants.size() < ants) {
      c.ants.spawn(at.x, at.y, AntRole::Forager, BehaviourState::Wander, 128, 6'000'000,
                   {0.5f, 1, c.colony_id});
    }
  }
  auto taken = Ecosystem::take_colony(std::move(eco), 1);
  return CrowdedSite{std::move(taken->world), std::move(taken->session)};
}

void BM_CrowdedSiteSteps(benchmark::State& state) {
  const auto ants = static_cast<size_t>(state.range(0));
  const CrowdedSite crowded = five_colonies(ants);
  const CrowdedSite roomy = five_colonies(ants / 10);
  double step_seconds = 0.0, floor_seconds = 0.0;
  uint64_t digest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CrowdedSite s = crowded;
    step_seconds += velmora::bench::seconds_of([&] {
      for (int i = 0; i < STEPS; ++i) s.step();
    });
    for (int r = 0; r < 10; ++r) {
      CrowdedSite f = roomy;
      floor_seconds += velmora::bench::seconds_of([&] {
        for (int i = 0; i < STEPS; ++i) f.step();
      });
    }
    digest = s.world.state_hash();
    state.ResumeTiming();
  }
  velmora::bench::report_floor(state, step_seconds, floor_seconds);
  state.counters["steps_s"] = step_seconds / static_cast<double>(state.iterations());
  char label[40];
  std::snprintf(label, sizeof label, "digest %016llx", static_cast<unsigned long long>(digest));
  state.SetLabel(label);
}
// One run of 100 steps takes seconds.
BENCHMARK(BM_CrowdedSiteSteps)
    ->ArgName("ants")
    ->Arg(8'000)
    ->Arg(2'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
