#pragma once
// Counts the bytes that operator new hands out while a counter is alive, so that a test can show
// a decoder reserving no more than its cap on the strength of a declared count. The test binary
// replaces the global operator new for this (allocation_counter.cpp); outside a counter's life
// the replacement only forwards to malloc.

#include <cstddef>

namespace velmora::test {

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  // Bytes requested since the counter was made, frees not subtracted.
  size_t bytes() const;
};

// While a limit is alive, every single request for more than `bytes` bytes fails with
// std::bad_alloc, as it does when memory runs out, so that a test can show that running out ends
// no more than the work that asked.
class AllocationLimit {
 public:
  explicit AllocationLimit(size_t bytes);
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
};

}  // namespace velmora::test
