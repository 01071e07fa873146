#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "floor.h"
#include "large_pages.h"

namespace {

constexpr size_t FRESH_BYTES = size_t{256} << 20;

// Writing memory nobody has written before, as a load does with what it builds: with the
// large-page advice, against its floor (vs_floor) of the same writes to plain pages. Each round
// maps fresh memory, so every page is written for the first time.
void BM_FirstWritesToFreshMemory(benchmark::State& state) {
  const auto write_fresh = [](bool advised) {
    void* block =
        ::mmap(nullptr, FRESH_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) std::abort();
    if (advised) velmora::platform::advise_large_pages(block, FRESH_BYTES);
    std::memset(block, 1, FRESH_BYTES);
    benchmark::DoNotOptimize(block);
    ::munmap(block, FRESH_BYTES);
  };
  double subject_seconds = 0.0, floor_seconds = 0.0;
  for (auto _ : state) {
    subject_seconds += velmora::bench::seconds_of([&] { write_fresh(true); });
    floor_seconds += velmora::bench::seconds_of([&] { write_fresh(false); });
  }
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
}
BENCHMARK(BM_FirstWritesToFreshMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
