#include "plugin/commands/certificate_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "kit/configuration/files.hpp"
#include "kit/core/json_writer.hpp"

namespace qst::commands {

namespace {

tl::unexpected<kit::Error> ioError(std::string_view operation, const std::string& path, int error) {
  std::string reason = std::strerror(error);
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
  return kit::Fail(std::string(operation) + " " + path + ": " + reason, kit::Error::Kind::Io,
                   error);
}

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

}  // namespace

kit::Result<std::string> CertificatePath(std::string_view certRoot, std::string_view name) {
  const auto slash = name.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") {
    return kit::Fail("Invalid certificate name " + kit::json::Quote(name), kit::Error::Kind::Io);
  }
  if (certRoot.empty()) return std::string(base);
  std::string path(certRoot);
  if (path.back() != '/') path += '/';
  return path + std::string(base);
}

void MakeCertificateRoot(const std::string& certRoot) {
  struct stat info {};
  if (certRoot.empty() || ::stat(certRoot.c_str(), &info) == 0) return;
  (void)kit::configuration::MakeDirectories(certRoot, 0744);
}

kit::Status ReplaceFile(const std::string& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  const std::string base = path.substr(directoryOf(path).size());
  const std::string temp = directoryOf(path) + "." + base + ".tmp-" + std::to_string(::getpid()) +
                           "-" + std::to_string(counter++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return ioError("open", path, errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return ioError("write", path, error);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return ioError("close", path, error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return ioError("rename", path, error);
  }
  return {};
}

}  // namespace qst::commands
