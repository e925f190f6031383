#include "kit/configuration/records.hpp"
#include "kit/context/plugin_context.hpp"
#include "kit/i18n/i18n.hpp"
#include "kit/plugin/plugin.hpp"

namespace kit {

static_assert(kKitVersion == VersionType{configuration::kKitVersionMajor,
                                         configuration::kKitVersionMinor,
                                         configuration::kKitVersionBuild},
              "the metadata and the configuration file carry one kit version");

int Start(Plugin& plugin, Environment& env, int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return StartWithArgs(plugin, env, args);
}

int StartWithArgs(Plugin& plugin, Environment& env, const std::vector<std::string>& args) {
  if (IsMetadataRequest(args)) {
    // Encoded whole before anything is written; a failed write is ignored.
    const auto document = MetadataDocument(plugin);
    env.out() << document;
    env.out().flush();
    return 0;
  }
  auto context = InitPluginContext(env, plugin.GetMetadata().Name);
  // The first use of the host configuration: it is loaded (or created) here,
  // and a configuration error ends the process before anything else runs.
  i18n::SetLocale(context->Locale());
  return plugin.Run(*context, args);
}

}  // namespace kit
