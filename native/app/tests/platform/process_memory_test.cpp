#include "process_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace velmora::platform {
namespace {

constexpr uint64_t MiB = uint64_t{1} << 20;

// Memory counts once it is written, whoever asked for it.
TEST(ProcessMemory, WrittenMemoryIsHeld) {
  const uint64_t before = memory_held();
  std::vector<char> block(64 * MiB, 'a');
  EXPECT_GE(memory_held(), before + 60 * MiB);
  EXPECT_EQ(block[64 * MiB - 1], 'a');
}

#if !defined(__SANITIZE_ADDRESS__)
// Freed blocks inside the heap stay with the process until they are given back. (The sanitizers'
// allocator keeps its own heap, which it gives back as it sees fit.)
TEST(ProcessMemory, FreedMemoryIsHeldUntilGivenBack) {
  constexpr size_t BLOCK_BYTES = 64 * 1024;
  std::vector<void*> blocks(513);
  for (void*& block : blocks) {
    block = std::malloc(BLOCK_BYTES);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, BLOCK_BYTES);
  }
  const uint64_t written = memory_held();
  // The last block, at the end of the heap, stays: it keeps the heap from shrinking on its own.
  for (size_t i = 0; i + 1 < blocks.size(); ++i) std::free(blocks[i]);
  EXPECT_GE(memory_held() + 8 * MiB, written);
  return_freed_memory();
  EXPECT_LE(memory_held() + 24 * MiB, written);
  std::free(blocks.back());
}
#endif

}  // namespace
}  // namespace velmora::platform
