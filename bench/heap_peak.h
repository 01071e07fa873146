#pragma once
// The most heap a stretch of code holds at once, above what was live when it began. The bench
// binary replaces the global operator new and delete for this (heap_peak.cpp); they track live
// bytes by the allocator's usable size of each block, and advise each block as the server's own
// allocation functions do.

#include <cstddef>

namespace velmora::bench {

class HeapPeak {
 public:
  HeapPeak();
  // Bytes above the starting level at the highest point since construction.
  size_t bytes() const;

 private:
  size_t start_;
};

}  // namespace velmora::bench
