#include "large_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace velmora::platform {

namespace {

constexpr uintptr_t LARGE_PAGE_BYTES = uintptr_t{1} << 21;
constexpr int OWN_MAPPING_BYTES = 4 << 20;
constexpr int HEAP_GROWTH_BYTES = 16 << 20;

uintptr_t round_down(uintptr_t at) { return at & ~(LARGE_PAGE_BYTES - 1); }

std::atomic<bool> advising{false};
// The end of the heap's advised part, on a large-page boundary.
std::atomic<uintptr_t> advised_heap_end{0};

uintptr_t heap_end() { return reinterpret_cast<uintptr_t>(::sbrk(0)); }

}  // namespace

void advise_large_pages(void* block, size_t bytes) noexcept {
  const auto begin = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = round_down(begin + LARGE_PAGE_BYTES - 1);
  const uintptr_t last = round_down(begin + bytes);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void use_large_pages_for_heap() noexcept {
  // A fixed threshold also stops the allocator's own sliding one, which after the first large
  // block is freed would send blocks of up to 32 MB to the heap and smaller ones to mappings of
  // their own, too small to hold a large page.
  (void)::mallopt(M_MMAP_THRESHOLD, OWN_MAPPING_BYTES);
  (void)::mallopt(M_TOP_PAD, HEAP_GROWTH_BYTES);
  advised_heap_end.store(round_down(heap_end()), std::memory_order_relaxed);
  advising.store(true, std::memory_order_relaxed);
}

void after_allocation(void* block, size_t bytes) noexcept {
  if (!advising.load(std::memory_order_relaxed)) return;
  if (bytes >= static_cast<size_t>(OWN_MAPPING_BYTES)) advise_large_pages(block, bytes);
  // Growth is advised as the heap grows, before the caller writes the new block. A heap that
  // has shrunk is advised again from where it ends now: the kernel forgets advice on memory it
  // has given back.
  const uintptr_t end = heap_end();
  const uintptr_t advised = advised_heap_end.load(std::memory_order_relaxed);
  if (end < advised) {
    advised_heap_end.store(round_down(end), std::memory_order_relaxed);
  } else if (end - advised >= LARGE_PAGE_BYTES) {
    advise_large_pages(reinterpret_cast<void*>(advised), end - advised);
    advised_heap_end.store(round_down(end), std::memory_order_relaxed);
  }
}

}  // namespace velmora::platform
