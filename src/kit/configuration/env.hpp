// Settings that come from environment variables. Each setting has a current
// name and an older one; the current name wins.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/environment.hpp"
#include "kit/core/result.hpp"

namespace kit::configuration {

struct Env {
  // Variable names in order of precedence.
  std::vector<std::string> names;

  // The value of the first variable whose value is not empty, else "".
  std::string Get(const Environment& env) const;

  // Assigns `value` to every variable in order, stopping at the first failure.
  // The environment abstraction only reads variables, so the caller supplies
  // the assignment.
  using Setter = std::function<Status(const std::string& name, std::string_view value)>;
  Status Set(std::string_view value, const Setter& setVariable) const;
};

inline const Env EnvTrace{{"NORVALECLOUD_TRACE", "STRATOS_TRACE"}};
inline const Env EnvColor{{"NORVALECLOUD_COLOR", "STRATOS_COLOR"}};
inline const Env EnvVersionCheck{{"NORVALECLOUD_VERSION_CHECK", "STRATOS_VERSION_CHECK"}};
inline const Env EnvAnalytics{{"NORVALECLOUD_ANALYTICS", "STRATOS_ANALYTICS"}};
inline const Env EnvHTTPTimeout{{"NORVALECLOUD_HTTP_TIMEOUT", "STRATOS_HTTP_TIMEOUT"}};
inline const Env EnvAPIKey{{"NORVALECLOUD_API_KEY", "STRATOS_API_KEY"}};
inline const Env EnvHome{{"NORVALECLOUD_HOME", "STRATOS_HOME"}};
inline const Env EnvCLIName{{"NORVALECLOUD_CLI", "STRATOS_CLI"}};
inline const Env EnvPluginNamespace{{"NORVALECLOUD_PLUGIN_NAMESPACE", "STRATOS_PLUGIN_NAMESPACE"}};

}  // namespace kit::configuration
