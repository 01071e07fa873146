// The frame readers' replies on a crowded world, as a hand-written save can make one: a million
// ants, a million food items and a hundred thousand brood items and predators, all on one tile.
// Each request (colony_status, snapshot, inspect_tile of that tile) is timed beside its floor in
// the same run: one plain pass over the frame's rows that counts those on the tile, which any
// answer about the tile or the frame has to read. vs_floor is the request over that pass;
// reply_kb is the length of the response line.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "floor.h"
#include "frame_tools.h"
#include "json_writer.h"
#include "rpc.h"
#include "server_state.h"

namespace {

using namespace velmora;

constexpr sim::TilePos CROWDED_TILE{200, 4};
constexpr size_t CROWDED_ANTS = 1'000'000;
constexpr size_t CROWDED_ITEMS = 1'000'000;
constexpr size_t CROWDED_BROOD = 100'000;
constexpr size_t CROWDED_PREDATORS = 100'000;

mcp::ServerState crowded_server() {
  // Start at login stays off and untouched: the benchmark must not write the user's autostart.
  mcp::ServerState state = mcp::ServerState::start(
      {}, app::AutostartBackend{[] { return Result<bool, platform::AutostartError>(false); },
                                [] { return Result<Unit, platform::AutostartError>(Unit{}); },
                                [] { return Result<Unit, platform::AutostartError>(Unit{}); }});
  sim::World& w = state.runner.world;
  const auto [x, y] = CROWDED_TILE;
  const sim::Vec2f centre = sim::tile_centre(x, y);
  w.ants.reserve(w.ants.size() + CROWDED_ANTS);
  for (size_t i = 0; i < CROWDED_ANTS; ++i) {
    w.ants.spawn(centre.x, centre.y, sim::AntRole::Forager, sim::BehaviourState::Wander, 0,
                 1'000'000, {0.5f, 1, w.colony_id});
  }
  for (size_t i = 0; i < CROWDED_ITEMS; ++i) w.site.food.add(x, y, sim::ItemKind::FoodSeed);
  for (size_t i = 0; i < CROWDED_BROOD; ++i) w.brood.add(x, y, false, false, 0.5f, 1, w.colony_id);
  for (size_t i = 0; i < CROWDED_PREDATORS; ++i)
    w.site.predators.add(x, y, sim::PredatorKind::GroundBeetle);
  app::publish_fresh_frame(state.runner, app::FrameBaselines::Fill, false);
  return state;
}

mcp::ServerState& server() {
  static mcp::ServerState state = crowded_server();
  return state;
}

// The rows of the frame on the crowded tile.
size_t rows_on_tile(const records::FrameSnapshot& frame) {
  size_t n = 0;
  for (const records::AntView& a : records::rows(frame.ants))
    n += mcp::ant_tile(a.position_px, frame.tile_size_px) == CROWDED_TILE;
  for (const records::BroodRow& b : records::rows(frame.brood)) n += b.tile == CROWDED_TILE;
  for (const records::ItemRow& i : records::rows(frame.items)) n += i.tile == CROWDED_TILE;
  for (const records::PredatorRow& p : records::rows(frame.predators))
    n += p.tile == CROWDED_TILE;
  return n;
}

void time_request(benchmark::State& state, const std::string& tool, const std::string& args) {
  mcp::ServerState& s = server();
  const std::string line = R"({"id":1,"method":"tools/call","params":{"name":")" + tool +
                           R"(","arguments":)" + args + "}}";
  const auto frame = s.runner.snapshot_slot.load();
  double subject_seconds = 0.0, floor_seconds = 0.0;
  size_t reply_bytes = 0, on_tile = 0;
  for (auto _ : state) {
    subject_seconds += bench::seconds_of([&] {
      const auto response = mcp::respond_to_line(s, mcp::InputLine{line, false});
      reply_bytes = response ? mcp::dump_compact(*response).size() : 0;
    });
    floor_seconds += bench::seconds_of([&] {
      on_tile = rows_on_tile(*frame);
      benchmark::DoNotOptimize(on_tile);
    });
  }
  bench::report_floor(state, subject_seconds, floor_seconds);
  state.counters["reply_kb"] = static_cast<double>(reply_bytes) / 1024.0;
  state.counters["rows_on_tile"] = static_cast<double>(on_tile);
}

void BM_CrowdedColonyStatus(benchmark::State& state) { time_request(state, "colony_status", "{}"); }
BENCHMARK(BM_CrowdedColonyStatus)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CrowdedSnapshot(benchmark::State& state) {
  time_request(state, "snapshot", R"({"max_ants":512})");
}
BENCHMARK(BM_CrowdedSnapshot)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CrowdedInspectTile(benchmark::State& state) {
  time_request(state, "inspect_tile",
               R"({"x":)" + std::to_string(CROWDED_TILE.x) + R"(,"y":)" +
                   std::to_string(CROWDED_TILE.y) + "}");
}
BENCHMARK(BM_CrowdedInspectTile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
