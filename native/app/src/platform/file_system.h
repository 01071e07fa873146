#pragma once
// The file-system calls that writing a file makes, behind one small interface so that a test
// can fail any one of them (the nth write, a rename, a folder sync) and watch what is left on
// disk. Each member behaves as its POSIX namesake: a failure returns -1 and leaves the reason in
// errno. The base class makes the real calls; a test overrides what it wants to break.

#include <sys/types.h>

#include <cstddef>

namespace velmora::platform {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t write(int fd, const void* data, size_t size);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int link(const char* from, const char* to);
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* path);
};

// The process's real file system.
FileSystem& posix_file_system();

}  // namespace velmora::platform
