#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velmora::platform {
namespace {

constexpr size_t FIRST_READ_BYTES = 64 * 1024;

Result<std::string, FileReadError> read_open_file(int fd, size_t cap) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail{FileReadError{FileReadError::Kind::System, errno}};
  if (S_ISDIR(st.st_mode)) return Fail{FileReadError{FileReadError::Kind::Directory, EISDIR}};
  if (!S_ISREG(st.st_mode)) return Fail{FileReadError{FileReadError::Kind::NotRegular, 0}};

  // A file that already claims more than the cap is refused before a buffer is made or a byte is
  // read: a huge file costs nothing to turn away.
  if (st.st_size > 0 && static_cast<uintmax_t>(st.st_size) > cap) {
    return Fail{FileReadError{FileReadError::Kind::TooLarge, 0}};
  }
  // The claimed size is only a first guess: the file may grow or shrink while it is read.
  const size_t limit = cap + 1;
  const size_t claimed = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  std::string bytes(std::min(limit, std::max(claimed + 1, FIRST_READ_BYTES)), '\0');
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() >= limit) break;
      bytes.resize(std::min(limit, bytes.size() * 2));
    }
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail{FileReadError{FileReadError::Kind::System, errno}};
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > cap) return Fail{FileReadError{FileReadError::Kind::TooLarge, 0}};
  bytes.resize(got);
  return bytes;
}

}  // namespace

Result<std::string, FileReadError> read_regular_file(const std::filesystem::path& path, size_t cap,
                                                     LinkPolicy links) {
  // Non-blocking, so that opening a FIFO returns at once; the type check then refuses it.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (links == LinkPolicy::Refuse) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return Fail{FileReadError{FileReadError::Kind::System, errno}};
  auto bytes = read_open_file(fd, cap);
  ::close(fd);
  return bytes;
}

}  // namespace velmora::platform
