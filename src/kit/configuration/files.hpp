// File-system steps of the configuration stores: reading, creating directories
// and locking a directory against other processes. Writing is WriteFile's
// (kit/core/file_writer.hpp), through the environment.
//
// Errors from these functions have kind Error::Kind::Io, carry the errno value
// in `status`, and read like "open /path/config.json: permission denied".
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "kit/core/environment.hpp"
#include "kit/core/result.hpp"

namespace kit::configuration {

bool IsPermissionError(const Error& error);
bool IsNotFoundError(const Error& error);

// Files larger than this are not configuration files.
inline constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

// The whole file. Anything but a regular file (a FIFO, a device, a directory)
// and a file larger than kMaxFileSize fail without blocking or reading it all.
Result<std::string> ReadFile(const std::string& path);

// Creates the directory and its missing parents, each with `mode`. A
// directory the superuser creates belongs to the owner and group of the one
// it is made in.
Status MakeDirectories(const std::string& path, mode_t mode);

// An exclusive advisory lock (flock) on a directory, taken by every process
// before it reads a file of that directory to change it and held until the
// change is written. The lock needs no file of its own, so it never creates
// one, wherever a link may lead. Released on destruction.
class DirectoryLock {
 public:
  // After this long waiting for another process, the wait says so on the
  // environment's error stream; after kLockLimit it fails.
  static constexpr std::chrono::seconds kLockNotice{2};
  static constexpr std::chrono::seconds kLockLimit{60};

  static Result<DirectoryLock> Acquire(const std::string& directory, Environment& env);
  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock();
  // Releases the lock now rather than on destruction.
  void Release();

 private:
  explicit DirectoryLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace kit::configuration
