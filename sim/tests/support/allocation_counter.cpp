#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<size_t> g_allocated{0};
std::atomic<size_t> g_largest{static_cast<size_t>(-1)};
std::atomic<bool> g_fault_alive{false};
std::atomic<size_t> g_requests{0};
std::atomic<size_t> g_fail_at{0};  // the request that fails, counted from the arming; 0: none
std::atomic<bool> g_fault_fired{false};

// Counts a request while a fault lives; true when it is the one to fail.
bool fault_strikes() {
  if (!g_fault_alive.load(std::memory_order_relaxed)) return false;
  const size_t n = ++g_requests;
  if (n != g_fail_at.load(std::memory_order_relaxed)) return false;
  g_fault_fired = true;
  return true;
}
}  // namespace

// Kept in a file of their own so that no caller inlines them (the compiler would then see a
// malloc freed by operator delete and warn).
void* operator new(size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocated += n;
  if (n > g_largest.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (fault_strikes()) throw std::bad_alloc();
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
// The nothrow forms (std::stable_sort's temporary buffer uses them) must come from the same
// malloc, or their memory would reach the free below from another allocator.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  if (g_counting.load(std::memory_order_relaxed)) g_allocated += n;
  if (n > g_largest.load(std::memory_order_relaxed)) return nullptr;
  if (fault_strikes()) return nullptr;
  return std::malloc(n != 0 ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace velmora::test {

AllocationCounter::AllocationCounter() {
  g_allocated = 0;
  g_counting = true;
}
AllocationCounter::~AllocationCounter() { g_counting = false; }
size_t AllocationCounter::bytes() const { return g_allocated.load(); }

AllocationLimit::AllocationLimit(size_t bytes) { g_largest = bytes; }
AllocationLimit::~AllocationLimit() { g_largest = static_cast<size_t>(-1); }

AllocationFault::AllocationFault() {
  arm(0);
  g_fault_alive = true;
}
AllocationFault::~AllocationFault() {
  g_fault_alive = false;
  arm(0);
}
void AllocationFault::arm(size_t nth) {
  g_fail_at = nth;
  g_requests = 0;
  g_fault_fired = false;
}
bool AllocationFault::fired() const { return g_fault_fired.load(); }
size_t AllocationFault::requests() const { return g_requests.load(); }

}  // namespace velmora::test
