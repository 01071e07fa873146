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

}  // namespace velmora::test
