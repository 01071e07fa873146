/*
 * Measures memory by the kernel's page count, falls back on the allocator's own totals when that
 * count cannot be read or parsed, and trims the heap on request.
 */
#include "process_memory.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>

#include "numeric.h"

namespace velmora::platform {

namespace {

// The resident set from /proc/self/statm, whose fields are counts of pages: the size of the
// address space, then the resident part.
std::optional<uint64_t> resident_bytes() noexcept {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[128];
  ssize_t got = 0;
  do {
    got = ::read(fd, text, sizeof text);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got <= 0) return std::nullopt;
  const char* at = text;
  const char* const end = text + got;
  uint64_t pages = 0;
  // The second pass overwrites the first, so the resident count remains: "5000 1200 300" leaves
  // 1200, which with 4096-byte pages makes 4915200 bytes.
  for (int field = 0; field < 2; ++field) {
    while (at < end && *at == ' ') ++at;
    const auto [past, error] = std::from_chars(at, end, pages);
    if (error != std::errc{}) return std::nullopt;
    at = past;
  }
  const long page_bytes = ::sysconf(_SC_PAGESIZE);
  if (page_bytes <= 0) return std::nullopt;
  return sat_mul<uint64_t>(pages, static_cast<uint64_t>(page_bytes));
}

}  // namespace

uint64_t memory_held() noexcept {
  if (const auto resident = resident_bytes()) return *resident;
  const struct mallinfo2 info = ::mallinfo2();
  // Blocks with a mapping of their own are counted in hblkhd, apart from the heap's, so both are
  // needed.
  return sat_add<uint64_t>(info.uordblks, info.hblkhd);
}

void return_freed_memory() noexcept { (void)::malloc_trim(0); }

}  // namespace velmora::platform
