// Writes every crafted save at its full size into a folder, as <shape>.velmora-save, beside the
// real session's own save they start from (control.velmora-save), and every crafted world save
// likewise beside its two bases (world-control and real-control), so that each can be loaded
// into the server and its time and memory measured from outside. Prints one line per file: its
// name, its size and the size of the envelope it inflates to.
//
//   velmora_write_crafted_saves <folder> [shape ...]
//
// With shape names, only those are written. A file of more than 1 MiB is reported and makes the
// exit status 1: an attacker's save is meant to fit in about a megabyte.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crafted_saves.h"
#include "crafted_worlds.h"

namespace {

using velmora::app::test::BaseSave;
using velmora::app::test::CraftedShape;
using velmora::app::test::CraftedWorldShape;
using velmora::app::test::CraftScale;
using velmora::app::test::WorldBases;

constexpr uint64_t FILE_BYTES_MAX = uint64_t{1} << 20;

bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

void report(std::string_view name, uint64_t file_bytes, uint64_t body_bytes) {
  std::printf("%-32.*s file %9llu bytes  body %11llu bytes%s\n", static_cast<int>(name.size()),
              name.data(), static_cast<unsigned long long>(file_bytes),
              static_cast<unsigned long long>(body_bytes),
              file_bytes > FILE_BYTES_MAX ? "  (over 1 MiB)" : "");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [shape ...]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::vector<const CraftedShape*> shapes;
  std::vector<const CraftedWorldShape*> world_shapes;
  for (int i = 2; i < argc; ++i) {
    if (const CraftedShape* shape = velmora::app::test::find_crafted_shape(argv[i])) {
      shapes.push_back(shape);
    } else if (const CraftedWorldShape* world =
                   velmora::app::test::find_crafted_world_shape(argv[i])) {
      world_shapes.push_back(world);
    } else {
      std::fprintf(stderr, "no crafted shape is named %s\n", argv[i]);
      return 2;
    }
  }
  if (argc == 2) {
    for (const CraftedShape& shape : velmora::app::test::crafted_shapes()) shapes.push_back(&shape);
    for (const CraftedWorldShape& shape : velmora::app::test::crafted_world_shapes()) {
      world_shapes.push_back(&shape);
    }
  }
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) {
    std::fprintf(stderr, "cannot make %s: %s\n", folder.c_str(), made.message().c_str());
    return 2;
  }

  auto base = BaseSave::make();
  if (!base) {
    std::fprintf(stderr, "%s\n", base.error().c_str());
    return 2;
  }
  if (!write_file(folder / "control.velmora-save", base->container)) {
    std::fprintf(stderr, "cannot write control.velmora-save\n");
    return 2;
  }
  report("control", base->container.size(), base->envelope.size());

  // Writes one crafted save: 0 when written within the file limit, 1 when it could not be made
  // or came out larger, 2 when the folder refused it.
  const auto write_shape = [&](std::string_view name, const auto& save) {
    if (!save) {
      std::fprintf(stderr, "%s\n", save.error().c_str());
      return 1;
    }
    const std::string file_name = std::string(name) + ".velmora-save";
    if (!write_file(folder / file_name, save->file)) {
      std::fprintf(stderr, "cannot write %s\n", file_name.c_str());
      return 2;
    }
    report(name, save->file.size(), save->body_bytes);
    return save->file.size() > FILE_BYTES_MAX ? 1 : 0;
  };

  int status = 0;
  for (const CraftedShape* shape : shapes) {
    const int written =
        write_shape(shape->name, velmora::app::test::craft_save(*base, *shape, CraftScale::Full));
    if (written == 2) return 2;
    status = std::max(status, written);
  }
  if (world_shapes.empty()) return status;

  auto bases = WorldBases::make();
  if (!bases) {
    std::fprintf(stderr, "%s\n", bases.error().c_str());
    return 2;
  }
  for (const auto& [name, kept] :
       {std::pair{"world-control", &bases->sandbox}, std::pair{"real-control", &bases->real}}) {
    if (!write_file(folder / (std::string(name) + ".velmora-save"), kept->container)) {
      std::fprintf(stderr, "cannot write %s.velmora-save\n", name);
      return 2;
    }
    report(name, kept->container.size(), kept->envelope.size());
  }
  for (const CraftedWorldShape* shape : world_shapes) {
    const int written = write_shape(
        shape->name, velmora::app::test::craft_world_save(*bases, *shape, CraftScale::Full));
    if (written == 2) return 2;
    status = std::max(status, written);
  }
  return status;
}
