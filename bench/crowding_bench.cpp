// One step of a site whose snapshot stacks many rows on one tile (brood in a chamber, ants at
// the nest, food on the surface), against its floor (vs_floor): one step of the same site once
// the stack has been spread, so both steps carry the same rows through every phase and differ by
// the spreading alone. Each iteration steps a fresh copy of each site, copied untimed. A site of
// one colony takes the colony's own crowding passes, one of two colonies the site's.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "bench_world.h"
#include "ecosystem/construction.h"
#include "ecosystem/ecosystem.h"
#include "floor.h"
#include "setup/world_setup.h"
#include "world/world.h"

namespace {

using namespace velmora::sim;

enum class Stack : int64_t { Brood, Ants, Food };

struct Site {
  World world;
  EcosystemSession session;

  void step() { world = Ecosystem::advance(session, std::move(world)); }
};

// The first colony of a site of `colonies` colonies, with `rows` rows of one kind added on one
// tile: brood on its starter brood's tile, foragers on its nest entrance, seeds on the first
// surface tile they can lie on.
Site stacked_site(Stack kind, int64_t rows, int64_t colonies) {
  WorldSetup s;
  s.world_seed = velmora::bench::BENCH_SEED;
  s.primary = ColonySetup{.colony_id = 1, .colony_seed = 10, .nest_x = 277, .nest_y = 40};
  if (colonies > 1) {
    s.rivals.push_back(ColonySetup{.colony_id = 2, .colony_seed = 20, .nest_x = 150, .nest_y = 40});
  }
  auto taken = Ecosystem::take_colony(*build_ecosystem_from_setup(s), 1);
  Site site{std::move(taken->world), std::move(taken->session)};
  // A step first, so that the buffers the steps keep are grown before the one measured.
  site.step();
  World& w = site.world;
  const TilePos brood_at = w.brood.tile.front();
  const Vec2f entrance = tile_centre(w.nest_entrance.x, w.nest_entrance.y);
  TilePos food_at{};
  for (uint16_t y = 0; y < SURFACE_ROWS && food_at == TilePos{}; ++y) {
    for (uint16_t x = 0; x < MAP_WIDTH && food_at == TilePos{}; ++x) {
      if (is_clinging_standable(w.site.tiles, x, y)) food_at = {x, y};
    }
  }
  for (int64_t i = 0; i < rows; ++i) {
    switch (kind) {
      case Stack::Brood:
        w.brood.add(brood_at.x, brood_at.y, false, false, 0.5f, 1, w.colony_id);
        break;
      case Stack::Ants:
        w.ants.spawn(entrance.x, entrance.y, AntRole::Forager, BehaviourState::Wander, 128,
                     6'000'000, {0.5f, 1, w.colony_id});
        break;
      case Stack::Food:
        w.site.food.add(food_at.x, food_at.y, ItemKind::FoodSeed);
        break;
    }
  }
  w.grow_scratch();
  return site;
}

void BM_StepStacked(benchmark::State& state) {
  const auto kind = static_cast<Stack>(state.range(0));
  const Site stacked = stacked_site(kind, state.range(1), state.range(2));
  // One step spreads the stack; the floor steps the site it leaves.
  Site spread = stacked;
  spread.step();
  double step_seconds = 0.0, floor_seconds = 0.0;
  uint64_t digest = 0;
  std::optional<Site> s, f;
  for (auto _ : state) {
    state.PauseTiming();
    s = stacked;
    f = spread;
    state.ResumeTiming();
    step_seconds += velmora::bench::seconds_of([&] { s->step(); });
    state.PauseTiming();
    floor_seconds += velmora::bench::seconds_of([&] { f->step(); });
    digest = s->world.state_hash();
    // Dropping the copies is no part of either step.
    s.reset();
    f.reset();
    state.ResumeTiming();
  }
  velmora::bench::report_floor(state, step_seconds, floor_seconds);
  char label[40];
  std::snprintf(label, sizeof label, "digest %016llx", static_cast<unsigned long long>(digest));
  state.SetLabel(label);
}
BENCHMARK(BM_StepStacked)
    ->ArgNames({"kind", "rows", "colonies"})
    ->Args({int64_t(Stack::Brood), 400'000, 1})
    ->Args({int64_t(Stack::Brood), 400'000, 2})
    ->Args({int64_t(Stack::Ants), 100'000, 1})
    ->Args({int64_t(Stack::Ants), 100'000, 2})
    ->Args({int64_t(Stack::Food), 100'000, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
