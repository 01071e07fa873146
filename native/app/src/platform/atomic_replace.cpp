#include "atomic_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "folder_listing.h"
#include "os_error.h"
#include "process_info.h"

namespace velmora::platform {
namespace {

std::filesystem::path sibling(const std::filesystem::path& target, std::string_view role) {
  std::string name = ".";
  name += target.filename().string();
  name += '.';
  name += role;
  name += '-';
  name += std::to_string(process_id());
  return target.parent_path() / name;
}

// The failure text of a write loop, or none when every byte was written.
std::optional<std::string> write_all(FileSystem& fs, int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = fs.write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error_reason(errno);
    }
    // Retrying would spin for ever on a device that takes nothing.
    if (n == 0) return std::string("the system accepted no bytes of a write");
    done += static_cast<size_t>(n);
  }
  return std::nullopt;
}

// errno of the first failing call, or 0.
int sync_folder(FileSystem& fs, const std::filesystem::path& folder) {
  const int fd = fs.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  const int err = fs.fsync(fd) == 0 ? 0 : errno;
  // Nothing was written through this descriptor, so a failing close loses nothing.
  fs.close(fd);
  return err;
}

// The process id a leftover's name ends with, written as the replace writes it: the target's
// name behind a dot, the role, then the id in decimal without leading zeros. Anything else is
// not a leftover of this target.
std::optional<uint32_t> leftover_pid(std::string_view entry, std::string_view target_name) {
  for (std::string_view role : {std::string_view(".tmp-"), std::string_view(".old-")}) {
    const size_t head = 1 + target_name.size() + role.size();
    if (entry.size() <= head || entry[0] != '.' ||
        entry.substr(1, target_name.size()) != target_name ||
        entry.substr(1 + target_name.size(), role.size()) != role) {
      continue;
    }
    const std::string_view digits = entry.substr(head);
    if (digits.size() > 10 || digits[0] == '0') return std::nullopt;
    uint64_t pid = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      pid = pid * 10 + static_cast<uint64_t>(c - '0');
    }
    if (pid > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(pid);
  }
  return std::nullopt;
}

Fail<ReplaceError> failure(ReplaceStage stage, std::string reason) {
  return Fail{ReplaceError{stage, std::move(reason)}};
}

}  // namespace

std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
  return sibling(target, "tmp");
}

void remove_stale_leftovers(const std::filesystem::path& target, FileSystem& fs) {
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string target_name = target.filename().string();
  const uint32_t own = process_id();
  // Names are gathered first: removing entries while the listing runs may skip some.
  const auto names = folder_entry_names(folder);
  if (!names) return;
  for (const std::string& entry : *names) {
    const std::optional<uint32_t> pid = leftover_pid(entry, target_name);
    // An id reused by a new process keeps its leftovers until that one ends as well.
    if (pid && *pid != own && process_is_gone(*pid)) fs.unlink((folder / entry).c_str());
  }
}

Result<Unit, ReplaceError> atomic_replace(const std::filesystem::path& target,
                                          std::span<const uint8_t> bytes, FileSystem& fs) {
  const std::filesystem::path temp = temporary_path_for(target);
  const std::filesystem::path kept = sibling(target, "old");
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");

  // A leftover of a killed run, or whatever was planted under the name, goes first; the
  // exclusive create then makes a new file and never follows or reuses a link.
  fs.unlink(temp.c_str());
  const int fd = fs.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return failure(ReplaceStage::WriteAndFlush, os_error_reason(errno));

  std::optional<std::string> write_failure = write_all(fs, fd, bytes);
  if (!write_failure && fs.fsync(fd) != 0) write_failure = os_error_reason(errno);
  if (write_failure) {
    fs.close(fd);
    fs.unlink(temp.c_str());
    return failure(ReplaceStage::WriteAndFlush, std::move(*write_failure));
  }
  // Some file systems report a failed write-back only here.
  if (fs.close(fd) != 0) {
    const int err = errno;
    fs.unlink(temp.c_str());
    return failure(ReplaceStage::WriteAndFlush, os_error_reason(err));
  }

  enum class OldFile : uint8_t { Kept, Absent, Unknown };
  fs.unlink(kept.c_str());
  OldFile old = OldFile::Kept;
  if (fs.link(target.c_str(), kept.c_str()) != 0)
    old = is_not_found(errno) ? OldFile::Absent : OldFile::Unknown;

  if (fs.rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    fs.unlink(temp.c_str());
    if (old == OldFile::Kept) fs.unlink(kept.c_str());
    return failure(ReplaceStage::Commit, os_error_reason(err));
  }
  if (const int err = sync_folder(fs, folder); err != 0) {
    // The new file is visible but may not survive a crash, and the caller is told that the
    // replace failed: restore what it had, so the name holds what the caller believes. When the
    // old file could not be kept, the new one stays rather than leave nothing.
    if (old == OldFile::Kept) fs.rename(kept.c_str(), target.c_str());
    if (old == OldFile::Absent) fs.unlink(target.c_str());
    return failure(ReplaceStage::Commit, os_error_reason(err));
  }
  if (old == OldFile::Kept) fs.unlink(kept.c_str());
  return Unit{};
}

}  // namespace velmora::platform
