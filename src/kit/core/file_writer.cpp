/*
 * WriteFile takes one of two paths by options.existing: createOnly opens the path itself with
 * O_EXCL, while replace writes a randomly named sibling file and renames it over the target, so
 * readers see a whole old or new file. Both hand the open descriptor to fill, which writes,
 * optionally fsyncs and closes it, unlinking the file it was given on any failure. Owner and mode
 * are adjusted before filling only when keepOwnerAndMode is set, and the directory is synced last
 * only when sync is set. Each failure becomes an IoError naming the step and the caller's path.
 */
#include "kit/core/file_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

namespace kit {
namespace {

// The file a replacement of `path` should replace when links are followed.
std::string linkTarget(const std::string& path) {
  struct stat status {};
  // Only a symbolic link is resolved; any other file, or a failed lstat, keeps the path as given.
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  std::error_code error;
  // When resolving fails, the link path itself is used, so the link is replaced rather than its
  // target.
  auto resolved = std::filesystem::weakly_canonical(path, error);
  return error ? path : resolved.string();
}

// A file made by the superuser goes to whoever owns its directory.
void giveToDirectoryOwner(int fd, const std::string& directory) {
  // Ownership changes only when the effective user is the superuser; otherwise the file keeps the
  // creator's owner.
  if (::geteuid() != 0) return;
  struct stat owner {};
  if (::stat(directory.c_str(), &owner) != 0) return;
  // A directory owned by user and group 0 leaves the file as it is.
  if (owner.st_uid == 0 && owner.st_gid == 0) return;
  (void)::fchown(fd, owner.st_uid, owner.st_gid);
}

Status writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than asked; the loop drops what went out and sends the rest.
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      // A signal that interrupts the call is retried rather than reported.
      if (errno == EINTR) continue;
      // Only the errno is used: fill builds the message with the path.
      return Fail("", Error::Kind::Io, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

void syncDirectory(const std::string& directory) {
  // Makes the new name durable; a failure here loses nothing already written.
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that cannot be opened is skipped, since the file itself is already complete.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes the bytes into the open file `fd` and closes it; `where` is the
// file's own name, unlinked on failure so no part of a file stays behind.
Status fill(int fd, const std::string& where, const std::string& path, std::string_view bytes,
            bool sync) {
  // On each failure the errno is saved before close or unlink can overwrite it, the descriptor is
  // closed, and the file named by `where` is removed.
  if (auto written = writeAll(fd, bytes); !written) {
    int code = written.error().status;
    ::close(fd);
    ::unlink(where.c_str());
    return IoError("write", path, code);
  }
  // fsync comes before close, so the data is on disk before a later rename makes the name point at
  // it.
  if (sync && ::fsync(fd) != 0) {
    int code = errno;
    ::close(fd);
    ::unlink(where.c_str());
    return IoError("write", path, code);
  }
  if (::close(fd) != 0) {
    int code = errno;
    ::unlink(where.c_str());
    return IoError("close", path, code);
  }
  return {};
}

// Opens a new file "." + name + ".tmp-XXXXXX" in `directory`, never through a link.
int openTemporary(const std::string& directory, const std::string& name, mode_t mode,
                  std::string& temporary) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  // sizeof counts the terminating NUL, so the 62 letters are indices 0 to sizeof - 2, that is 0 to
  // 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  // Only EEXIST, a name already taken, leads to another of up to 100 tries; any other error
  // returns at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = directory + "/." + name + ".tmp-";
    for (int i = 0; i < 6; ++i) temporary += kLetters[pick(random)];
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  // After 100 taken names, errno makes the caller's IoError report EEXIST.
  errno = EEXIST;
  return -1;
}

Status createOnly(const std::string& path, std::string_view bytes, const WriteOptions& options) {
  // O_EXCL with O_NOFOLLOW makes any existing entry, a link included, fail the open with EEXIST.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode);
  if (fd < 0) return IoError("open", path, errno);
  if (options.keepOwnerAndMode) giveToDirectoryOwner(fd, DirectoryOf(path));
  // fill gets `path` as its own name, so a failed write removes the file just created.
  KIT_TRY(fill(fd, path, path, bytes, options.sync));
  if (options.sync) syncDirectory(DirectoryOf(path));
  return {};
}

Status replace(const std::string& path, std::string_view bytes, const WriteOptions& options) {
  // With followLink the new file goes beside the link's target, so the rename replaces the target
  // and the link stays.
  const std::string target = options.followLink ? linkTarget(path) : path;
  const std::string directory = DirectoryOf(target);
  // With no slash, npos + 1 wraps to 0 and the whole path is the name, e.g. "a.txt" in directory
  // ".".
  const std::string name = target.substr(target.find_last_of('/') + 1);

  std::string temporary;
  // The temporary file is in the target's own directory, which rename needs to work across one
  // file system.
  int fd = openTemporary(directory, name, options.mode, temporary);
  if (fd < 0) return IoError("open", path, errno);
  if (options.keepOwnerAndMode) {
    struct stat old {};
    // Only a regular file at the target passes on owner and mode, masked by 0777 so setuid, setgid
    // and sticky bits are dropped; a link or nothing there falls back to the directory owner.
    if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
      // Owner first: changing it may clear permission bits.
      (void)::fchown(fd, old.st_uid, old.st_gid);
      (void)::fchmod(fd, old.st_mode & 0777);
    } else {
      giveToDirectoryOwner(fd, directory);
    }
  }
  KIT_TRY(fill(fd, temporary, path, bytes, options.sync));
  // A failed rename removes the temporary file and leaves the target untouched.
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int code = errno;
    ::unlink(temporary.c_str());
    return IoError("rename", path, code);
  }
  if (options.sync) syncDirectory(directory);
  return {};
}

}  // namespace

tl::unexpected<Error> IoError(std::string_view step, std::string_view path, int code) {
  std::string reason = std::system_category().message(code);
  if (!reason.empty() && reason.front() >= 'A' && reason.front() <= 'Z')
    reason.front() += 'a' - 'A';
  std::string message(step);
  message += " ";
  message += path;
  message += ": ";
  message += reason;
  return Fail(std::move(message), Error::Kind::Io, code);
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Status WriteFile(const std::string& path, std::string_view bytes, const WriteOptions& options) {
  if (options.existing == WriteOptions::Existing::CreateOnly)
    return createOnly(path, bytes, options);
  return replace(path, bytes, options);
}

}  // namespace kit
