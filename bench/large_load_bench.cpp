// Loading a large world as the server loads one: the default session grown to many ants, each
// with an id of its own and spread over the map, saved through the session encoder, then brought
// back by load_session. Its floor, timed in the same run, is decode_save of the same bytes: the
// decode every load has to do. The subject is the load and the state hash its reply carries;
// vs_floor is its time over the decode's. What lies between is the runner's build, the first
// frame, the change baselines and the hash, which should cost a small constant per ant. The label
// carries the loaded world's state hash.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app_data_dir.h"
#include "floor.h"
#include "notebook.h"
#include "runner.h"
#include "session_load.h"
#include "session_save.h"

namespace {

using velmora::app::Runner;

constexpr uint64_t LARGE_WORLD_SEED = 12345;
constexpr uint64_t LARGE_WORLD_SAVED_AT_MS = 1'700'000'000'000;
constexpr uint64_t LARGE_WORLD_ENVELOPE_LIMIT = uint64_t{1} << 30;

// A clock that always reads the moment of the save, so a load catches no time up.
velmora::platform::Clocks fixed_clocks() {
  velmora::platform::Clocks clocks;
  clocks.unix_time_ms = [] { return LARGE_WORLD_SAVED_AT_MS; };
  clocks.local_now = [] { return std::optional<velmora::platform::LocalTime>(); };
  return clocks;
}

// The save of the default session with `ants` more ants, one to a tile in row-major order and
// wrapping round the map; an empty vector when the encoder refuses it.
std::vector<uint8_t> large_save(size_t ants) {
  using namespace velmora::sim;
  Runner runner = Runner::new_default(LARGE_WORLD_SEED, fixed_clocks());
  World& w = runner.world;
  w.ants.reserve(w.ants.size() + ants);
  for (size_t i = 0; i < ants; ++i) {
    const auto tile = static_cast<uint32_t>(i % (MAP_WIDTH * MAP_HEIGHT));
    const Vec2f centre = tile_centre(tile % MAP_WIDTH, tile / MAP_WIDTH);
    w.ants.spawn(centre.x, centre.y, AntRole::Forager, BehaviourState::Wander, 128, 6'000'000,
                 {0.5f, 1, w.colony_id});
  }
  auto bytes = velmora::app::encode_session(runner, velmora::terminal_ui::Notebook{},
                                            LARGE_WORLD_ENVELOPE_LIMIT);
  return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
}

void BM_LoadLargeWorld(benchmark::State& state) {
  const auto ants = static_cast<size_t>(state.range(0));
  const std::vector<uint8_t> bytes = large_save(ants);
  if (bytes.empty()) {
    state.SkipWithError("the large session could not be saved");
    return;
  }
  const velmora::platform::EnvLookup no_env = [](std::string_view) {
    return std::optional<std::string>();
  };
  double subject_seconds = 0.0, floor_seconds = 0.0;
  uint64_t hash = 0;
  std::string failure;
  for (auto _ : state) {
    {
      // Both timed parts start from a heap that has given its free memory back, so each pays
      // for the first writes to all it builds; the runner goes before the floor runs.
      Runner runner = Runner::new_default(LARGE_WORLD_SEED, fixed_clocks());
      malloc_trim(0);
      subject_seconds += velmora::bench::seconds_of([&] {
        auto loaded = velmora::app::load_session(bytes, runner, no_env);
        if (!loaded) failure = loaded.error().message;
        benchmark::DoNotOptimize(loaded);
        hash = runner.world.state_hash();
      });
    }
    malloc_trim(0);
    floor_seconds += velmora::bench::seconds_of([&] {
      auto decoded = velmora::app::decode_save(bytes);
      benchmark::DoNotOptimize(decoded);
    });
  }
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  state.counters["ants"] = static_cast<double>(ants);
  state.counters["save_kb"] = static_cast<double>(bytes.size()) / 1024.0;
  state.SetLabel("state hash " + std::to_string(hash));
}
BENCHMARK(BM_LoadLargeWorld)
    ->Arg(200'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

}  // namespace
