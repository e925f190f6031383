// Connection records: how to reach a deployment as one user, with connection strings
// and a client command line composed for the deployment's database type.
#pragma once

#include <optional>
#include <string>

#include "sim/http.hpp"
#include "sim/world.hpp"

namespace sim {

// Values the caller may post so that they are placed into what is composed.
struct TemplateValues {
  std::string password;
  std::string certificateRoot;
};

// Without template values the password reads "$PASSWORD" and the certificate path
// "$CERTIFICATE_ROOT/<name>".
Json ComposeConnection(const DeploymentState& d, const std::string& user,
                       const std::optional<TemplateValues>& values, const std::string& caBase64);

}  // namespace sim
