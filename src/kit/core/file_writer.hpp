// The one way the kit and the plug-in write a file: a new file or a
// replacement, its mode, its durability and whose it is, all said explicitly.
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

#include "kit/core/result.hpp"

namespace kit {

struct WriteOptions {
  enum class Existing {
    // The bytes go to a new file beside the target that is then renamed over
    // it: readers see the old file or the new one, never a part, and a failed
    // write leaves the old file as it was.
    Replace,
    // The file is created at the path itself and nothing there is ever
    // replaced: an existing path, a symbolic link included, fails with EEXIST.
    CreateOnly,
  };
  Existing existing = Existing::Replace;
  // Permission bits of a new file; the umask applies.
  mode_t mode = 0600;
  // The file, and the directory entry that names it, are on disk before the
  // write returns.
  bool sync = false;
  // Replace only: a symbolic link at the path leads to the file to replace and
  // stays a link. Otherwise a link at the path is itself replaced.
  bool followLink = false;
  // A replaced regular file passes its permission bits to the new one and,
  // when the process may set them, its owner and group. A file a superuser
  // creates belongs to the owner and group of its directory, so a run under
  // sudo on someone's home never leaves them a file they cannot open.
  bool keepOwnerAndMode = false;
};

// Writes `bytes` to `path` as `options` say. Errors have kind Io, carry the
// errno value in `status` and read "<step> <path>: <reason>", the step being
// open, write, close or rename.
Status WriteFile(const std::string& path, std::string_view bytes, const WriteOptions& options);

// The error of a failed file step: "<step> <path>: <reason>", the reason being
// the platform's text for `code` starting in lower case; kind Io, status `code`.
tl::unexpected<Error> IoError(std::string_view step, std::string_view path, int code);

// The directory part of `path`: "." when it has none, "/" for the root.
std::string DirectoryOf(const std::string& path);

}  // namespace kit
