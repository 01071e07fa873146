/*
 * Turns a path into checked UTF-8 text and builds the list of folders to search. A failed read
 * comes back as a short reason, which the loader puts after the path in a diagnostic line before
 * going on to the next file.
 */
#include "catalogue_files.h"

#include "os_error.h"
#include "process_info.h"
#include "regular_file.h"
#include "unicode_text.h"

namespace velmora::localisation {

namespace {

std::string read_failure_reason(const platform::FileReadError& e) {
  switch (e.kind) {
    case platform::FileReadError::Kind::System:
    case platform::FileReadError::Kind::Directory:
      break;
    case platform::FileReadError::Kind::NotRegular:
      return "not a regular file";
    case platform::FileReadError::Kind::TooLarge:
      // The number repeats MAX_CATALOGUE_FILE_BYTES (16 << 20 bytes), so the two must change
      // together.
      return "file is larger than 16 MiB";
  }
  // System and Directory errors break out to here, where the reason comes from the stored code.
  return platform::os_error_reason(e.code);
}

}  // namespace

Result<std::string, std::string> read_catalogue_text(const std::filesystem::path& path) {
  auto bytes =
      platform::read_regular_file(path, MAX_CATALOGUE_FILE_BYTES, platform::LinkPolicy::Follow);
  if (!bytes) return Fail{read_failure_reason(bytes.error())};
  if (!is_valid_utf8(*bytes)) return Fail{std::string("stream did not contain valid UTF-8")};
  return std::move(*bytes);
}

std::vector<std::filesystem::path> locale_folders(const platform::EnvLookup& env) {
  std::vector<std::filesystem::path> folders;
  if (auto exe = platform::executable_path(); exe && exe->has_parent_path())
    folders.push_back(exe->parent_path() / "locales");
  if (auto data = platform::local_app_data_dir(env))
    folders.push_back(*data / "Velmora" / "locales");
  return folders;
}

}  // namespace velmora::localisation
