#include "plugin/core/cert_root.hpp"

#include "kit/configuration/paths.hpp"

namespace qst {

std::string DefaultCertRoot(const kit::Environment& env) {
  // The plug-in's directory under its namespace's name, not its metadata name.
  return kit::configuration::JoinPath({kit::configuration::PluginDir(env, "qst"), "qstcerts"});
}

}  // namespace qst
