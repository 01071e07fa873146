#pragma once
// Replacing a file so that a crash or kill at any moment leaves either the old file or the new
// one under the name, never a mixture, and so that a reported success is on the storage device.
//
// The bytes go to a temporary file beside the target, ".{name}.tmp-{pid}", which is synced,
// closed and renamed over the target; then the folder is synced so the rename itself survives a
// crash. Every failure removes the temporary file and leaves the target as it was: until the
// folder is synced the old file keeps a second name, ".{name}.old-{pid}", so that a failed sync
// can put it back (on a file system without hard links that one failure keeps the new file).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "file_system.h"
#include "result.h"

namespace velmora::platform {

enum class ReplaceStage : uint8_t {
  WriteAndFlush,  // creating, writing, syncing or closing the temporary file
  Commit,         // moving it over the target and syncing the folder
};

struct ReplaceError {
  ReplaceStage stage = ReplaceStage::WriteAndFlush;
  std::string reason;  // the system's text, as os_error_reason gives it
};

// ".{name}.tmp-{pid}" beside the target: the one temporary name this process writes to it.
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

// Removes the ".{name}.tmp-{pid}" and ".{name}.old-{pid}" files beside the target that a process
// killed in the middle of a replace left behind, and only those whose process has ended: the
// current process's names and those of a process that still runs, or may run, stay. Best effort:
// a file that cannot be listed or removed stays for the next call.
void remove_stale_leftovers(const std::filesystem::path& target,
                            FileSystem& fs = posix_file_system());

Result<Unit, ReplaceError> atomic_replace(const std::filesystem::path& target,
                                          std::span<const uint8_t> bytes,
                                          FileSystem& fs = posix_file_system());

inline Result<Unit, ReplaceError> atomic_replace(const std::filesystem::path& target,
                                                 std::string_view bytes,
                                                 FileSystem& fs = posix_file_system()) {
  return atomic_replace(
      target, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), fs);
}

}  // namespace velmora::platform
