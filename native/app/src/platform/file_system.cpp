/*
 * Hands each call straight to the system and adds no retry, so short writes and EINTR reach the
 * caller.
 */
#include "file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace velmora::platform {

int FileSystem::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileSystem::write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int FileSystem::fsync(int fd) { return ::fsync(fd); }
int FileSystem::close(int fd) { return ::close(fd); }
int FileSystem::link(const char* from, const char* to) { return ::link(from, to); }
int FileSystem::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystem::unlink(const char* path) { return ::unlink(path); }

FileSystem& posix_file_system() {
  // Built on the first call and shared by every caller, so a pointer to it outlives the objects
  // that store one.
  static FileSystem system;
  return system;
}

}  // namespace velmora::platform
