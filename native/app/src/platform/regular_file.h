#pragma once
// Reading a whole file that may have been put in place by anyone: only a regular file is read,
// never more than a cap, and a FIFO or device under the name cannot stall the single-threaded
// program.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "result.h"

namespace velmora::platform {

// Whether a symbolic link at the path itself is followed or refused (the open then fails with
// ELOOP). Links among the folders of the path are always followed.
enum class LinkPolicy : uint8_t { Follow, Refuse };

struct FileReadError {
  enum class Kind : uint8_t {
    System,      // the open, metadata or read call failed; `code` is the errno value
    Directory,   // the path names a folder
    NotRegular,  // a FIFO, socket or device
    TooLarge,    // more than the cap
  };
  Kind kind = Kind::System;
  int code = 0;
};

// The file's bytes, at most `cap` of them. A file whose metadata claims more than `cap` is
// TooLarge before anything is read; otherwise at most cap + 1 bytes are read, whatever size the
// metadata claimed, and memory grows with what actually arrives.
Result<std::string, FileReadError> read_regular_file(const std::filesystem::path& path, size_t cap,
                                                     LinkPolicy links);

}  // namespace velmora::platform
