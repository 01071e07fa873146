#include "catalogue_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "unicode_text.h"

namespace velmora::localisation {

std::string os_error_reason(int err) {
  return std::error_code(err, std::system_category()).message() + " (os error " +
         std::to_string(err) + ")";
}

Result<std::string, std::string> read_catalogue_text(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO named like a catalogue cannot stall loading; anything but a
  // regular file is refused after the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail{os_error_reason(errno)};
  struct stat st {};
  std::string text;
  std::string failure;
  if (::fstat(fd, &st) != 0) {
    failure = os_error_reason(errno);
  } else if (S_ISDIR(st.st_mode)) {
    failure = os_error_reason(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    failure = "not a regular file";
  } else {
    // Read at most one byte past the cap, whatever the size the metadata claims.
    text.resize(MAX_CATALOGUE_FILE_BYTES + 1);
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failure = os_error_reason(errno);
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
    if (failure.empty() && got > MAX_CATALOGUE_FILE_BYTES) failure = "file is larger than 16 MiB";
  }
  ::close(fd);
  if (!failure.empty()) return Fail{failure};
  if (!is_valid_utf8(text)) return Fail{std::string("stream did not contain valid UTF-8")};
  return text;
}

std::vector<std::filesystem::path> locale_folders(const EnvLookup& env) {
  std::vector<std::filesystem::path> folders;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) folders.push_back(exe.parent_path() / "locales");
  if (auto data = local_app_data_dir(env)) folders.push_back(*data / "Velmora" / "locales");
  return folders;
}

}  // namespace velmora::localisation
