#pragma once
// The names in a folder, read with the system's own calls: the standard library's listing may end
// the process when memory runs out while it reads, where this throws std::bad_alloc as any other
// allocation does.

#include <filesystem>
#include <string>
#include <vector>

#include "result.h"

namespace velmora::platform {

// The names of the folder's entries, "." and ".." left out, in the order the system gives them;
// the errno value of why the folder could not be read. A failure midway keeps nothing.
Result<std::vector<std::string>, int> folder_entry_names(const std::filesystem::path& folder);

// Whether the folder holds any entry but "." and "..", or the errno value of why it could not
// be read. Takes no memory of its own.
Result<bool, int> folder_has_entries(const std::filesystem::path& folder);

}  // namespace velmora::platform
