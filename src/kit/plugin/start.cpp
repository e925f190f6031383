/*
 * Runs a plug-in process. Start copies argv past the program path, and StartWithArgs either
 * answers a metadata request on the environment's output or serves a command run, whose Status
 * becomes the exit code through ExitStatus. A command run requires a home directory, builds the
 * plug-in context, sets the locale, runs the plug-in and finishes the context's writes. A failed
 * home check or a thrown ConfigurationFault is shown through ReportFailure.
 */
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

int ExitStatus(const Status& outcome) {
  if (outcome) return 0;
  switch (outcome.error().shown) {
    case Error::Shown::Configuration:
    case Error::Shown::Interrupted:
      return 2;
    case Error::Shown::UnknownCommand:
      return 3;
    case Error::Shown::Failed:
    case Error::Shown::Usage:
    case Error::Shown::Printed:
    case Error::Shown::PrintedThenFailed:
    case Error::Shown::Rejected:
      return 1;
  }
  // Reached only for a Shown value the switch does not list.
  return 1;
}

namespace {

Status serveCommandRun(Plugin& plugin, Environment& env, const std::vector<std::string>& args) {
  try {
    // The home check runs before any context is built, so a missing home ends the run with nothing
    // loaded.
    if (auto home = RequireHome(env); !home) {
      plugin.ReportFailure(home.error());
      return home;
    }
    auto context = InitPluginContext(env, plugin.GetMetadata().Name);
    // The first use of the host configuration: it is loaded (or created) here,
    // and a configuration error ends the run before anything else runs.
    i18n::SetLocale(context->Locale());
    // FinishWrites runs only after Run returns normally; a ConfigurationFault thrown from Run
    // skips it.
    auto outcome = plugin.Run(*context, args);
    context->FinishWrites();
    return outcome;
  } catch (const ConfigurationFault& fault) {
    plugin.ReportFailure(fault.error);
    return Fail(fault.error);
  }
}

}  // namespace

int StartWithArgs(Plugin& plugin, Environment& env, const std::vector<std::string>& args) {
  if (IsMetadataRequest(args)) {
    // Encoded whole before anything is written; a failed write is ignored.
    const auto document = MetadataDocument(plugin);
    env.Out() << document;
    env.Out().flush();
    return 0;
  }
  return ExitStatus(serveCommandRun(plugin, env, args));
}

}  // namespace kit
