#include "heap_peak.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "large_pages.h"

namespace {
std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};

// The bench's allocations are advised as the server's are, so that what it times is what a user
// of the server waits for: the server asks for large pages for its heap before anything else.
const bool large_pages = [] {
  velmora::platform::use_large_pages_for_heap();
  return true;
}();

void note_new(void* p) {
  const size_t live = g_live += malloc_usable_size(p);
  size_t peak = g_peak.load(std::memory_order_relaxed);
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
}
}  // namespace

// Kept in a file of their own so that no caller inlines them (the compiler would then see a
// malloc freed by operator delete and warn).
void* operator new(size_t n) {
  if (void* p = std::malloc(n != 0 ? n : 1)) {
    velmora::platform::after_allocation(p, n);
    note_new(p);
    return p;
  }
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  if (p != nullptr) g_live -= malloc_usable_size(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace velmora::bench {

HeapPeak::HeapPeak() : start_(g_live.load()) { g_peak = start_; }
size_t HeapPeak::bytes() const { return g_peak.load() - start_; }

}  // namespace velmora::bench
