/*
 * Detects the single-argument metadata request and renders the plug-in's metadata, stamped with
 * kKitVersion, as JSON text.
 */
#include "kit/plugin/plugin.hpp"

namespace kit {

bool IsMetadataRequest(const std::vector<std::string>& args) {
  return args.size() == 1 && args.front() == "SendMetadata";
}

std::string MetadataDocument(Plugin& plugin) {
  auto metadata = plugin.GetMetadata();
  metadata.SDKVersion = kKitVersion;
  return json::Write(ToJSON(metadata));
}

}  // namespace kit
