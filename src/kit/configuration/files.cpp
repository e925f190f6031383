#include "kit/configuration/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace kit::configuration {
namespace {

tl::unexpected<Error> ioError(std::string_view operation, std::string_view path, int code) {
  std::string reason = std::system_category().message(code);
  if (!reason.empty() && reason.front() >= 'A' && reason.front() <= 'Z')
    reason.front() += 'a' - 'A';
  std::string message(operation);
  message += " ";
  message += path;
  message += ": ";
  message += reason;
  return Fail(std::move(message), Error::Kind::Io, code);
}

std::string parentOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a write to `path` should replace: symbolic links are followed so
// that replacing the file keeps the link.
std::string writeTarget(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  std::error_code error;
  auto resolved = std::filesystem::weakly_canonical(path, error);
  return error ? path : resolved.string();
}

Status writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail("", Error::Kind::Io, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

bool IsPermissionError(const Error& error) {
  return error.kind == Error::Kind::Io && (error.status == EACCES || error.status == EPERM);
}

bool IsNotFoundError(const Error& error) {
  return error.kind == Error::Kind::Io && error.status == ENOENT;
}

Result<std::string> ReadFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ioError("open", path, errno);
  std::string content;
  char buffer[16384];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      return ioError("read", path, code);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

Status MakeDirectories(const std::string& path, mode_t mode) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return {};
    return ioError("mkdir", path, ENOTDIR);
  }
  std::string parent = parentOf(path);
  if (parent != path) KIT_TRY(MakeDirectories(parent, mode));
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return ioError("mkdir", path, errno);
  return {};
}

Status WriteFileAtomic(const std::string& path, std::string_view bytes) {
  std::string target = writeTarget(path);
  std::string directory = parentOf(target);
  std::string name = target.substr(target.find_last_of('/') + 1);
  std::string temporary = directory + "/." + name + ".tmp-XXXXXX";

  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return ioError("write", path, errno);
  auto fail = [&](int code) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return ioError("write", path, code);
  };
  if (::fchmod(fd, 0600) != 0) return fail(errno);
  if (auto written = writeAll(fd, bytes); !written) return fail(written.error().status);
  if (::fsync(fd) != 0) return fail(errno);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);

  // Make the rename itself durable; a failure here loses nothing already written.
  int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return {};
}

Result<FileLock> FileLock::Acquire(const std::string& lockPath) {
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return ioError("open", lockPath, errno);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int code = errno;
    ::close(fd);
    return ioError("lock", lockPath, code);
  }
  return FileLock(fd);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

}  // namespace kit::configuration
