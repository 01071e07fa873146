// The server's allocation functions: the standard ones, each block then told to the platform's
// large-page advice. Array and aligned forms keep their standard definitions, which come here or
// go straight to the C allocator, whose free() releases both.

#include <cstdlib>
#include <new>

#include "large_pages.h"

void* operator new(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  for (;;) {
    if (void* block = std::malloc(bytes)) {
      velmora::platform::after_allocation(block, bytes);
      return block;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(bytes);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
