// File-system steps of the configuration stores: reading, creating directories,
// replacing a file atomically and locking it against other processes.
//
// Errors from these functions have kind Error::Kind::Io, carry the errno value
// in `status`, and read like "open /path/config.json: permission denied".
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

#include "kit/core/result.hpp"

namespace kit::configuration {

bool IsPermissionError(const Error& error);
bool IsNotFoundError(const Error& error);

Result<std::string> ReadFile(const std::string& path);

// Creates the directory and its missing parents, each with `mode`.
Status MakeDirectories(const std::string& path, mode_t mode);

// Replaces the file at `path` (or, when `path` is a symbolic link, the file it
// leads to) by `bytes`: they are written to a new file of mode 0600 in the same
// directory, synced and renamed over the target. Readers see the old file or
// the new one, never a part; on failure the old file is left as it was.
Status WriteFileAtomic(const std::string& path, std::string_view bytes);

// An exclusive advisory lock (flock) on a lock file, created with mode 0600 if
// missing and left in place afterwards. Released on destruction.
class FileLock {
 public:
  static Result<FileLock> Acquire(const std::string& lockPath);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace kit::configuration
