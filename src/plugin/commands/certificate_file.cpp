/*
 * Turns a certificate name from the service into a path inside the certificate root and writes the
 * certificate there; MakeCertificateRoot runs before ReplaceFile, and any failure to create the
 * root surfaces as that write's error.
 */
#include "plugin/commands/certificate_file.hpp"

#include <sys/stat.h>

#include "kit/configuration/files.hpp"
#include "kit/core/json_writer.hpp"

namespace qst::commands {

kit::Result<std::string> CertificatePath(std::string_view certRoot, std::string_view name) {
  const auto slash = name.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // Only the part after the last slash counts: with root "certs", the name "a/../ca.pem" gives
  // "certs/ca.pem", while "a/.." fails.
  if (base.empty() || base == "." || base == "..") {
    return kit::Fail("Invalid certificate name " + kit::json::Quote(name), kit::Error::Kind::Io);
  }
  if (certRoot.empty()) return std::string(base);
  std::string path(certRoot);
  // A root that already ends in "/" gets no second one.
  if (path.back() != '/') path += '/';
  return path + std::string(base);
}

void MakeCertificateRoot(const std::string& certRoot) {
  struct stat info {};
  // Any existing path counts as present, whether it is a directory or not.
  if (certRoot.empty() || ::stat(certRoot.c_str(), &info) == 0) return;
  (void)kit::configuration::MakeDirectories(certRoot, 0744);
}

kit::Status ReplaceFile(kit::Environment& env, const std::string& path, std::string_view bytes) {
  kit::WriteOptions options;
  options.existing = kit::WriteOptions::Existing::Replace;
  options.mode = 0644;
  options.keepOwnerAndMode = true;
  return env.WriteFile(path, bytes, options);
}

}  // namespace qst::commands
