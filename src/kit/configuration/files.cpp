/*
 * Carries out the configuration stores' file-system steps with POSIX calls: bounded reads of
 * regular files only, recursive directory creation that hands superuser-made directories to the
 * parent's owner, and an exclusive flock on a directory that is polled until it is free or a time
 * limit passes. Failures become Io errors carrying errno, which IsPermissionError and
 * IsNotFoundError classify for callers. DirectoryLock owns one descriptor and can only be moved;
 * the lock lasts exactly as long as that descriptor stays open.
 */
#include "kit/configuration/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <utility>

#include "kit/core/file_writer.hpp"

namespace kit::configuration {
namespace {

// A directory the superuser made goes to whoever owns the one it is in.
void giveToParentOwner(const std::string& path) {
  // Only the superuser needs this, because an ordinary user's new directories already belong to
  // that user.
  if (::geteuid() != 0) return;
  struct stat parent {};
  if (::stat(DirectoryOf(path).c_str(), &parent) != 0) return;
  // A parent owned by root user and root group means the new directory already has the right
  // owner.
  if (parent.st_uid == 0 && parent.st_gid == 0) return;
  // Opening with O_NOFOLLOW and changing ownership through the descriptor stops a link put in
  // place of the directory from redirecting the change.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fchown(fd, parent.st_uid, parent.st_gid);
  ::close(fd);
}

}  // namespace

bool IsPermissionError(const Error& error) {
  return error.kind == Error::Kind::Io && (error.status == EACCES || error.status == EPERM);
}

bool IsNotFoundError(const Error& error) {
  return error.kind == Error::Kind::Io && error.status == ENOENT;
}

Result<std::string> ReadFile(const std::string& path) {
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return IoError("open", path, errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    int code = errno;
    ::close(fd);
    return IoError("read", path, code);
  }
  // The type is checked on the open descriptor, so the file tested is the file read, and a FIFO or
  // device is refused before any read could block.
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return Fail("read " + path + ": not a regular file", Error::Kind::Io, EINVAL);
  }
  auto tooLarge = [&] {
    ::close(fd);
    return Fail("read " + path + ": larger than 16 MiB", Error::Kind::Io, EFBIG);
  };
  // The size from fstat rejects a large file before any of it is read; the loop below still counts
  // bytes in case the file grows.
  if (static_cast<std::uintmax_t>(status.st_size) > kMaxFileSize) return tooLarge();
  std::string content;
  char buffer[16384];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      return IoError("read", path, code);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > kMaxFileSize) return tooLarge();  // it grew while being read
  }
  ::close(fd);
  return content;
}

Status MakeDirectories(const std::string& path, mode_t mode) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return {};
    return IoError("mkdir", path, ENOTDIR);
  }
  std::string parent = DirectoryOf(path);
  // The recursion stops where DirectoryOf returns its own argument, so parents are created from
  // the top down.
  if (parent != path) KIT_TRY(MakeDirectories(parent, mode));
  if (::mkdir(path.c_str(), mode) != 0) {
    // Another process may create the same directory between the stat and the mkdir; that counts as
    // success.
    if (errno == EEXIST) return {};
    return IoError("mkdir", path, errno);
  }
  giveToParentOwner(path);
  return {};
}

Result<DirectoryLock> DirectoryLock::Acquire(const std::string& directory, Environment& env) {
  // The directory is opened to be locked, never written: following a link
  // here can create nothing anywhere.
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return IoError("lock", directory, errno);
  const auto start = env.Now();
  bool told = false;
  // Non-blocking attempts, retried every 50 ms, let the wait be timed and reported instead of
  // blocking forever.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      int code = errno;
      ::close(fd);
      return IoError("lock", directory, code);
    }
    const auto waited = env.Now() - start;
    if (waited >= kLockLimit) {
      ::close(fd);
      return Fail("lock " + directory + ": another run has held it for more than " +
                      std::to_string(kLockLimit.count()) + " seconds",
                  Error::Kind::Io, EWOULDBLOCK);
    }
    // told keeps the notice to one line; with the defaults it appears after about 2 seconds, and
    // the wait fails after 60, which is roughly 1200 attempts.
    if (!told && waited >= kLockNotice) {
      env.Err() << "Waiting for another run to finish updating " << directory << " ..."
                << std::endl;
      told = true;
    }
    env.Sleep(std::chrono::milliseconds(50));
  }
  return DirectoryLock(fd);
}

// The moved-from lock is left holding -1, so its destructor and Release close nothing.
DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    // The lock this object already held is released before it takes over the other's descriptor.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DirectoryLock::~DirectoryLock() {
  Release();
}

void DirectoryLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
  // Setting -1 makes a second Release, or the destructor after one, do nothing instead of closing
  // a descriptor number that may have been reused.
  fd_ = -1;
}

}  // namespace kit::configuration
