#pragma once
// Large pages for fresh memory. Building a world, reading a save or restoring a colony's history
// writes hundreds of megabytes that were never written before, and the first write to each 4 KB
// page traps into the kernel (on a virtual machine, through the hypervisor as well): on the
// machines the server runs on, those traps cost more than the work that writes the memory.
// A 2 MB page takes one trap for 512 small ones. Linux gives them to memory that asks for them.

#include <cstddef>

namespace velmora::platform {

// Asks for large pages for every whole 2 MB page inside [block, block + bytes). Advice only: a
// system without them refuses it quietly and the memory works as before.
void advise_large_pages(void* block, size_t bytes) noexcept;

// Sets the C allocator up so that the blocks it hands out can be given large pages: blocks of
// 4 MB and more get a mapping of their own, smaller ones come from the heap, and the heap grows
// 16 MB at a time. From then on `after_allocation` gives advice. Called once, first thing in main.
void use_large_pages_for_heap() noexcept;

// Told of every block the program's allocation functions hand out: advises a block with a
// mapping of its own, and whatever the heap has grown by since the last advice. Does nothing
// until use_large_pages_for_heap has run.
void after_allocation(void* block, size_t bytes) noexcept;

}  // namespace velmora::platform
