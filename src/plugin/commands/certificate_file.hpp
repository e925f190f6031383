// Where a deployment's CA certificate is saved: always inside the certificate
// root, whatever name the service gives the certificate.
#pragma once

#include <string>
#include <string_view>

#include "kit/core/environment.hpp"
#include "kit/core/result.hpp"

namespace qst::commands {

// The certificate root joined with the last path component of `name` (the
// component alone when the root is empty). A name whose last component is
// empty, "." or ".." fails with `Invalid certificate name "<name>"`.
kit::Result<std::string> CertificatePath(std::string_view certRoot, std::string_view name);

// Creates the root and its missing parents (mode 0744) when it does not exist;
// failures are left to the write that follows.
void MakeCertificateRoot(const std::string& certRoot);

// Writes `bytes` to `path` through the environment, replacing an existing
// file: a new file gets mode 0644, a replaced one keeps its mode and owner.
// The bytes go to a new file beside the target that is then renamed over it,
// so a symbolic link at `path` is replaced, never followed. Errors read like
// "open <path>: permission denied".
kit::Status ReplaceFile(kit::Environment& env, const std::string& path, std::string_view bytes);

}  // namespace qst::commands
