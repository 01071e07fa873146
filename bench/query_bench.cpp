#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "command_parser.h"
#include "floor.h"
#include "frame_snapshot.h"
#include "localiser.h"
#include "query.h"

namespace {

using velmora::records::AntView;
using velmora::records::FrameSnapshot;

// A frame of `count` ants, as a loaded save may publish: varied enough that filters, sorts and
// groups all have work to do.
const FrameSnapshot& crowded_frame(uint32_t count) {
  static std::unique_ptr<FrameSnapshot> built;
  if (!built || velmora::records::rows(built->ants).size() != count) {
    std::vector<AntView> ants(count);
    for (uint32_t i = 0; i < count; ++i) {
      ants[i].id = {i, 0};
      ants[i].energy = static_cast<float>((i * 37) % 101) / 100.0f;
      ants[i].health = 1.0f;
      ants[i].colony_id = 1 + (i * 5) % 3;
      ants[i].lineage_id = (i * 11) % 17;
    }
    built = std::make_unique<FrameSnapshot>();
    built->ants = std::make_shared<const std::vector<AntView>>(std::move(ants));
  }
  return *built;
}

// One query over the crowded frame, against a floor of one read of every row's energy: every
// query must look at each row once.
void query_against_floor(benchmark::State& state, const char* line) {
  const FrameSnapshot& frame = crowded_frame(static_cast<uint32_t>(state.range(0)));
  const auto command = velmora::command::parse_command(line);
  if (!command) {
    state.SkipWithError("the query does not parse");
    return;
  }
  const velmora::localisation::Localiser localiser = velmora::localisation::Localiser::builtin();
  double query_seconds = 0.0, floor_seconds = 0.0;
  for (auto _ : state) {
    query_seconds += velmora::bench::seconds_of(
        [&] { benchmark::DoNotOptimize(velmora::app::run_query(*command, frame, localiser)); });
    state.PauseTiming();
    floor_seconds += velmora::bench::seconds_of([&] {
      float sum = 0.0f;
      for (const AntView& a : velmora::records::rows(frame.ants)) sum += a.energy;
      benchmark::DoNotOptimize(sum);
    });
    state.ResumeTiming();
  }
  velmora::bench::report_floor(state, query_seconds, floor_seconds);
}

void BM_QueryAntsListing(benchmark::State& state) { query_against_floor(state, "query ants"); }
BENCHMARK(BM_QueryAntsListing)->Arg(200'000)->Unit(benchmark::kMillisecond);

void BM_QueryAntsSortedPick(benchmark::State& state) {
  query_against_floor(state, "query ants where colony = 1 | sort energy | limit 128");
}
BENCHMARK(BM_QueryAntsSortedPick)->Arg(200'000)->Unit(benchmark::kMillisecond);

void BM_QueryAntsGroups(benchmark::State& state) {
  query_against_floor(state, "query ants | group role");
}
BENCHMARK(BM_QueryAntsGroups)->Arg(200'000)->Unit(benchmark::kMillisecond);

}  // namespace
