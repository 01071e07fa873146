#include "large_pages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace velmora::platform {
namespace {

constexpr uintptr_t MB = uintptr_t{1} << 20;

// Whether the mapping that holds `at` carries the large-page advice ("hg" among its flags). The
// map is read without allocating, so reading it leaves the heap as it was.
bool advised_at(uintptr_t at) {
  static char text[8 << 20];
  const int fd = ::open("/proc/self/smaps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  size_t length = 0;
  for (ssize_t got = 1; got > 0 && length + 1 < sizeof text; length += static_cast<size_t>(got)) {
    got = ::read(fd, text + length, sizeof text - 1 - length);
    if (got < 0) std::abort();
  }
  ::close(fd);
  text[length] = '\0';
  bool inside = false;
  for (char* line = text; *line != '\0';) {
    char* next = std::strchr(line, '\n');
    if (next != nullptr) *next = '\0';
    char* after = nullptr;
    const uintptr_t begin = std::strtoull(line, &after, 16);
    if (after != line && *after == '-') {
      inside = begin <= at && at < std::strtoull(after + 1, nullptr, 16);
    } else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
      for (const char* flag = std::strstr(line, " hg"); flag != nullptr;
           flag = std::strstr(flag + 1, " hg")) {
        if (flag[3] == ' ' || flag[3] == '\0') return true;
      }
      return false;
    }
    if (next == nullptr) break;
    line = next + 1;
  }
  ADD_FAILURE() << "no mapping holds " << std::hex << at;
  return false;
}

// A fresh 16 MB mapping and, inside it, a 2 MB boundary with 8 MB behind it.
struct Mapping {
  Mapping() {
    void* at = ::mmap(nullptr, 16 * MB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) std::abort();
    begin = reinterpret_cast<uintptr_t>(at);
    boundary = (begin + 2 * MB - 1) & ~(2 * MB - 1);
  }
  ~Mapping() { ::munmap(reinterpret_cast<void*>(begin), 16 * MB); }
  uintptr_t begin = 0;
  uintptr_t boundary = 0;
};

bool large_pages_exist() {
  Mapping probe;
  return ::madvise(reinterpret_cast<void*>(probe.boundary), 2 * MB, MADV_HUGEPAGE) == 0;
}

TEST(LargePages, OnlyWholeLargePagesInsideTheBlockAreAdvised) {
  if (!large_pages_exist()) GTEST_SKIP() << "this kernel has no large pages";
  const struct {
    const char* name;
    uintptr_t offset;  // of the block, from a 2 MB boundary
    uintptr_t bytes;
    uintptr_t probe;  // from the boundary
    bool advised;
  } cases[] = {
      {"block of four large pages", 0, 8 * MB, 0, true},
      {"its last byte", 0, 8 * MB, 8 * MB - 1, true},
      {"past its end", 0, 8 * MB, 8 * MB, false},
      {"part page at the front", 4096, 4 * MB, 4096, false},
      {"whole page behind it", 4096, 4 * MB, 2 * MB, true},
      {"part page at the back", 4096, 4 * MB, 4 * MB, false},
      {"block just short of a large page", 0, 2 * MB - 4096, 0, false},
      {"small block across a boundary", 2 * MB - 4096, 2 * MB, 2 * MB, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Mapping m;
    advise_large_pages(reinterpret_cast<void*>(m.boundary + c.offset), c.bytes);
    EXPECT_EQ(advised_at(m.boundary + c.probe), c.advised);
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// The heap as the server's allocation functions see it: advised as it grows, and again after it
// has given memory back and grown once more. (The sanitizers' allocator has no such heap.)
TEST(LargePages, TheHeapIsAdvisedAsItGrowsAndAfterItShrinks) {
  if (!large_pages_exist()) GTEST_SKIP() << "this kernel has no large pages";
  use_large_pages_for_heap();
  const auto grow = [](std::vector<void*>& blocks) {
    const auto start = reinterpret_cast<uintptr_t>(::sbrk(0));
    while (reinterpret_cast<uintptr_t>(::sbrk(0)) < start + 40 * MB) {
      void* block = std::malloc(64 * 1024);
      after_allocation(block, 64 * 1024);
      blocks.push_back(block);
    }
    return start;
  };
  std::vector<void*> blocks;
  blocks.reserve(4096);
  const uintptr_t first = grow(blocks);
  EXPECT_TRUE(advised_at(first + 20 * MB));
  for (void* block : blocks) std::free(block);
  blocks.clear();
  ::malloc_trim(0);
  ASSERT_LT(reinterpret_cast<uintptr_t>(::sbrk(0)), first + 20 * MB)
      << "the heap gave nothing back";
  after_allocation(nullptr, 0);
  const uintptr_t second = grow(blocks);
  EXPECT_TRUE(advised_at(second + 20 * MB));
  for (void* block : blocks) std::free(block);
}
#endif

}  // namespace
}  // namespace velmora::platform
