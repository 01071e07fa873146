#pragma once
// Counts the bytes that operator new hands out while a counter is alive, so that a test can show
// a decoder reserving no more than its cap on the strength of a declared count. The test binary
// replaces the global operator new for this (allocation_counter.cpp); outside a counter's life
// the replacement only forwards to malloc.

#include <cstddef>
#include <new>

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

// While a fault is alive and armed, the nth request from its arming on (1: the very next) fails
// with std::bad_alloc, once, as memory running out midway through some work does; every other
// request is served. It counts the requests it sees, so a test can learn how many a piece of
// work makes and then fail each part of it in turn.
class AllocationFault {
 public:
  AllocationFault();
  ~AllocationFault();
  AllocationFault(const AllocationFault&) = delete;
  AllocationFault& operator=(const AllocationFault&) = delete;

  // Places the fault at the nth request from now (0: none) and counts afresh.
  void arm(size_t nth);
  // Whether the armed fault has failed its request.
  bool fired() const;
  // Requests since the fault was made or last armed, the failed one included.
  size_t requests() const;
};

// What a piece of work did when its nth request failed: whether the failure reached the caller
// as std::bad_alloc, and how many requests it made, the failed one included (more than nth: it
// asked for memory again while unwinding).
struct FaultedRun {
  bool failed = false;
  size_t requests = 0;
};

template <class Work>
FaultedRun run_with_fault(size_t nth, Work&& work) {
  FaultedRun run;
  AllocationFault fault;
  fault.arm(nth);
  try {
    work();
  } catch (const std::bad_alloc&) {
    run.failed = true;
  }
  run.requests = fault.requests();
  return run;
}

}  // namespace velmora::test
