#pragma once
// Where named saves are kept: in the session's memory under their trimmed name, and, with a save
// directory, as a slot file in that folder.
//
// A slot file is written through a temporary file beside it and one atomic rename, so a kill at
// any moment leaves the old save or the new one under the name, never a torn file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"
#include "result.h"
#include "runner.h"

namespace velmora::app {

// The largest container written to or read from a slot file.
inline constexpr uint64_t SLOT_BYTES_MAX = uint64_t{64} << 20;
inline constexpr size_t SESSION_SAVES_MAX = 32;
inline constexpr size_t SAVE_NAME_BYTES_MAX = 64;
inline constexpr std::string_view SAVE_SLOT_EXTENSION = ".velmora-save";

// The name with Unicode white space trimmed at both ends, or the one name text for every breach:
// 1 to 64 bytes, not "." or "..", no slash, colon, backslash or control character.
Result<std::string, std::string> validate_save_name(std::string_view name);

// The directory joined with the trimmed name and ".velmora-save", or the name text.
Result<std::filesystem::path, std::string> save_slot_path(const std::filesystem::path& save_dir,
                                                          std::string_view name);

// Stores the container under the trimmed name, replacing the bytes of a name already present;
// refuses a bad name or a 33rd name, and the refused container is dropped.
Result<Unit, std::string> store_session_save(Runner& runner, std::string_view name,
                                             std::vector<uint8_t> container);

// Deletes a temporary save after a failure and gives back the message, extended by the reason
// when the deletion fails for any cause but the file being gone already.
std::string remove_temporary_save(std::string message, const std::filesystem::path& temporary,
                                  platform::FileSystem& fs = platform::posix_file_system());

// Replaces the slot file of the name with the container through `fs`, creating the folder when
// it is missing; refuses a bad name or a container over `cap` bytes. Nothing is stored in memory.
Result<Unit, std::string> write_slot(const std::filesystem::path& save_dir, std::string_view name,
                                     std::span<const uint8_t> container, platform::FileSystem& fs,
                                     uint64_t cap);

// Why a slot gave no bytes: no file under the name (`not_found`, no message), or the failure text.
struct SlotReadFailure {
  bool not_found = false;
  std::string message;
};

// The bytes of a slot file: only a regular file (never through a link at the slot), at most
// `cap` bytes.
Result<std::vector<uint8_t>, SlotReadFailure> read_save_slot(const std::filesystem::path& save_dir,
                                                             std::string_view name, uint64_t cap);

}  // namespace velmora::app
