#include "folder_listing.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>

namespace velmora::platform {
namespace {

// An open folder, closed however its reading ends.
class OpenFolder {
 public:
  explicit OpenFolder(const std::filesystem::path& folder) : dir_(::opendir(folder.c_str())) {}
  ~OpenFolder() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  bool is_open() const { return dir_ != nullptr; }
  // The next entry other than "." and "..", or null at the end or on a failure (errno tells:
  // it is 0 at the end).
  const dirent* next() {
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir_);
      if (entry == nullptr) return nullptr;
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        return entry;
      }
    }
  }

 private:
  DIR* dir_;
};

}  // namespace

Result<std::vector<std::string>, int> folder_entry_names(const std::filesystem::path& folder) {
  OpenFolder open(folder);
  if (!open.is_open()) return Fail{errno};
  std::vector<std::string> names;
  while (const dirent* entry = open.next()) names.emplace_back(entry->d_name);
  if (errno != 0) return Fail{errno};
  return names;
}

Result<bool, int> folder_has_entries(const std::filesystem::path& folder) {
  OpenFolder open(folder);
  if (!open.is_open()) return Fail{errno};
  if (open.next() != nullptr) return true;
  if (errno != 0) return Fail{errno};
  return false;
}

}  // namespace velmora::platform
