#pragma once
// How much memory the process holds, and giving back what it has freed.

#include <cstdint>

namespace velmora::platform {

// The bytes the process holds in memory now: its resident set as the system counts it, so every
// page written and not given back, whoever allocated it, the C allocator's own waste and its
// freed blocks included. Where the system does not tell it, what the C allocator has handed out
// and not had back. One read of a small system file; allocates nothing.
uint64_t memory_held() noexcept;

// Gives the system back the memory that the C allocator keeps after it has been freed: the free
// end of the heap and every whole free page inside it. Without it a process that has replaced a
// large session goes on holding what the old one freed. Walks the allocator's free blocks, so it
// is called once after a session is replaced, never in a loop.
void return_freed_memory() noexcept;

}  // namespace velmora::platform
