/*
 * Keeps named saves in two places, the runner's in-memory cache and one file per name in a save
 * folder, and neither function that stores a save calls the other. The cache, the slot writer and
 * the slot reader all put the name through the same validation, so names that trim to the same
 * text mean the same save in both places. Failures come back as message texts for the caller. The
 * reader also sets a flag for a missing file, so that an absent save can be told from a broken
 * one.
 */
#include "save_slots.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "atomic_replace.h"
#include "os_error.h"
#include "regular_file.h"
#include "unicode_text.h"

namespace velmora::app {

namespace {

constexpr std::string_view NAME_RULES =
    "save name must be 1..64 printable characters without path separators";
// The 32 is spelled out here, so a change to SESSION_SAVES_MAX has to change this text too.
constexpr std::string_view CAPACITY_REACHED = "named save capacity (32) reached";
constexpr std::string_view SLOT_NOT_A_FILE = "save slot path is not a file";

// Covers U+0000 to U+001F, and U+007F to U+009F, so DEL and the C1 range are refused as well as
// the ASCII controls.
bool is_save_name_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The size texts name the program's own slot limit, also when a caller passes a lower one.
std::string slot_limit_words() { return std::to_string(SLOT_BYTES_MAX >> 20) + " MiB"; }

}  // namespace

Result<std::string, std::string> validate_save_name(std::string_view name) {
  const auto refused = [] { return Fail{std::string(NAME_RULES)}; };
  // Checked first because the trimming and the walk below read the bytes as UTF-8.
  if (!localisation::is_valid_utf8(name)) return refused();
  const std::string_view trimmed = localisation::trim_white_space(name);
  // The limit counts bytes left after trimming, not characters: 22 characters of three bytes each
  // make 66 and are refused, while 21 make 63 and pass.
  if (trimmed.empty() || trimmed.size() > SAVE_NAME_BYTES_MAX) return refused();
  if (trimmed == "." || trimmed == "..") return refused();
  size_t pos = 0;
  char32_t c = 0;
  while (pos < trimmed.size()) {
    localisation::next_scalar(trimmed, pos, c);
    if (c == U'/' || c == U':' || c == U'\\' || is_save_name_control(c)) return refused();
  }
  return std::string(trimmed);
}

Result<std::filesystem::path, std::string> save_slot_path(const std::filesystem::path& save_dir,
                                                          std::string_view name) {
  auto valid = validate_save_name(name);
  if (!valid) return Fail{valid.error()};
  return save_dir / (*valid + std::string(SAVE_SLOT_EXTENSION));
}

Result<Unit, std::string> store_session_save(Runner& runner, std::string_view name,
                                             std::vector<uint8_t> container) {
  auto key = validate_save_name(name);
  if (!key) return Fail{key.error()};
  // Looked up before the capacity check, so a full cache still accepts a new container for a name
  // it already holds.
  auto it = runner.save_cache.find(*key);
  if (it != runner.save_cache.end()) {
    it->second = std::move(container);
    return Unit{};
  }
  if (runner.save_cache.size() >= SESSION_SAVES_MAX) return Fail{std::string(CAPACITY_REACHED)};
  runner.save_cache.emplace(std::move(*key), std::move(container));
  return Unit{};
}

std::string remove_temporary_save(std::string message, const std::filesystem::path& temporary,
                                  platform::FileSystem& fs) {
  if (fs.unlink(temporary.c_str()) != 0) {
    // Copied at once, since later calls may overwrite errno.
    const int code = errno;
    if (code != ENOENT) {
      message += "; remove incomplete temporary save: " + platform::os_error_reason(code);
    }
  }
  return message;
}

Result<Unit, std::string> write_slot(const std::filesystem::path& save_dir, std::string_view name,
                                     std::span<const uint8_t> container, platform::FileSystem& fs,
                                     uint64_t cap) {
  if (container.size() > cap) {
    return Fail{"save payload exceeds the " + slot_limit_words() + " durable slot limit"};
  }
  // A valid name is a leaf of the folder: no separator, no control character.
  auto path = save_slot_path(save_dir, name);
  if (!path) return Fail{path.error()};
  // With an error code passed in, a failure is returned as text instead of thrown; a folder that
  // already exists is no error.
  std::error_code ec;
  std::filesystem::create_directories(save_dir, ec);
  if (ec) return Fail{"create save directory: " + platform::os_error_reason(ec.value())};

  // Saves of this slot killed mid-write left their temporary and kept files; nothing else ever
  // looks at them.
  platform::remove_stale_leftovers(*path, fs);
  auto replaced = platform::atomic_replace(*path, container, fs);
  if (!replaced) {
    const platform::ReplaceError& e = replaced.error();
    std::string message = e.stage == platform::ReplaceStage::WriteAndFlush
                              ? "write and flush temporary save: " + e.reason
                              : "commit save atomically: " + e.reason;
    return Fail{remove_temporary_save(std::move(message), platform::temporary_path_for(*path), fs)};
  }
  return Unit{};
}

Result<std::vector<uint8_t>, SlotReadFailure> read_save_slot(const std::filesystem::path& save_dir,
                                                             std::string_view name, uint64_t cap) {
  auto path = save_slot_path(save_dir, name);
  if (!path) return Fail{SlotReadFailure{false, path.error()}};
  struct stat meta {};
  // lstat describes the entry itself, so a link is seen as a link and refused below, whatever it
  // points to.
  if (::lstat(path->c_str(), &meta) != 0) {
    const int code = errno;
    if (platform::is_not_found(code)) return Fail{SlotReadFailure{true, {}}};
    return Fail{SlotReadFailure{false, "read save metadata: " + platform::os_error_reason(code)}};
  }
  // Anything but a regular file is refused before it is opened: a FIFO would block the server
  // for ever, and a link could point anywhere.
  if (!S_ISREG(meta.st_mode)) return Fail{SlotReadFailure{false, std::string(SLOT_NOT_A_FILE)}};

  // Where size_t has 32 bits, a plain cast would turn a cap of 2^33 into 0; the minimum makes it
  // 4294967294 instead.
  const size_t read_cap = static_cast<size_t>(std::min<uint64_t>(cap, SIZE_MAX - 1));
  auto bytes = platform::read_regular_file(*path, read_cap, platform::LinkPolicy::Refuse);
  if (!bytes) {
    using Kind = platform::FileReadError::Kind;
    const platform::FileReadError& e = bytes.error();
    // Each case returns, and there is no default: a kind added later needs its own return here, or
    // control would reach the copy below with no bytes to read.
    switch (e.kind) {
      case Kind::Directory:
      case Kind::NotRegular:
        return Fail{SlotReadFailure{false, std::string(SLOT_NOT_A_FILE)}};
      case Kind::TooLarge:
        return Fail{SlotReadFailure{
            false, "durable save exceeds the " + slot_limit_words() + " slot limit"}};
      case Kind::System:
        // The entry was swapped for a link between the two looks.
        if (e.code == ELOOP) return Fail{SlotReadFailure{false, std::string(SLOT_NOT_A_FILE)}};
        // The file can vanish after lstat saw it, which counts as not found, just as if it had
        // been missing from the start.
        if (platform::is_not_found(e.code)) return Fail{SlotReadFailure{true, {}}};
        return Fail{SlotReadFailure{false, "read save: " + platform::os_error_reason(e.code)}};
    }
  }
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace velmora::app
