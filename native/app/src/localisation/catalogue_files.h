#pragma once
// Finding and reading catalogue files on disk.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "app_data_dir.h"
#include "result.h"

namespace velmora::localisation {

// Larger catalogue files count as unreadable: a stray huge file must not exhaust memory.
inline constexpr size_t MAX_CATALOGUE_FILE_BYTES = size_t{16} << 20;

// The whole file as UTF-8 text, or the reason it cannot be read (an operating-system error as
// its message and code, a file that is too large, not a regular file, or not valid UTF-8).
Result<std::string, std::string> read_catalogue_text(const std::filesystem::path& path);

// The locale folders in search order: "locales" beside the running executable (when its path
// is known), then "Velmora/locales" in the local application-data folder (when there is one).
std::vector<std::filesystem::path> locale_folders(const platform::EnvLookup& env);

}  // namespace velmora::localisation
