#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<size_t> g_allocated{0};
}  // namespace

// Kept in a file of their own so that no caller inlines them (the compiler would then see a
// malloc freed by operator delete and warn).
void* operator new(size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocated += n;
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace velmora::test {

AllocationCounter::AllocationCounter() {
  g_allocated = 0;
  g_counting = true;
}
AllocationCounter::~AllocationCounter() { g_counting = false; }
size_t AllocationCounter::bytes() const { return g_allocated.load(); }

}  // namespace velmora::test
