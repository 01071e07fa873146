// The floors a load of a save is measured against, for the list census's measuring run
// (tools/list_census_measure.py): the CPU time of inflating the container's stream once through a
// reused window, and of compressing again, at the archive's level, every archive block a load of
// the save restores. Prints one line per file: its path, the inflate seconds, the archive
// seconds and the bytes inflated.
//
//   velmora_list_census_floors [--archive] <file> ...
//
// Archive blocks are found by loading the save, which is not timed; without --archive they are
// not looked for and their floor is 0.

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "archive_floor.h"
#include "inflate_floor.h"
#include "save_container.h"

namespace {

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  bool archive = false;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--archive") {
      archive = true;
      continue;
    }
    std::ifstream in(argv[i], std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (file.size() < velmora::app::CONTAINER_HEADER_BYTES) {
      std::fprintf(stderr, "%s: not a save container\n", argv[i]);
      status = 1;
      continue;
    }
    velmora::bench::InflateFloor inflate;
    const auto stream =
        std::span<const uint8_t>(file).subspan(velmora::app::CONTAINER_HEADER_BYTES);
    const double t0 = cpu_seconds();
    const uint64_t inflated = inflate.inflate(stream);
    const double inflate_seconds = cpu_seconds() - t0;
    double archive_seconds = 0;
    if (archive) {
      if (const auto blocks = velmora::bench::restored_archive_blocks(file)) {
        velmora::bench::ArchiveDeflateFloor deflate;
        const double t1 = cpu_seconds();
        (void)velmora::bench::deflate_archive(deflate, *blocks);
        archive_seconds = cpu_seconds() - t1;
      }
    }
    std::printf("%s\t%.3f\t%.3f\t%llu\n", argv[i], inflate_seconds, archive_seconds,
                static_cast<unsigned long long>(inflated));
  }
  return status;
}
