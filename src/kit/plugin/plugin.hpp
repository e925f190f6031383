// The process entry of a plug-in: the host tool starts the plug-in's program
// once per request, either for its metadata (the single argument
// "SendMetadata") or for a command run (every other argument list).
#pragma once

#include <string>
#include <vector>

#include "kit/core/environment.hpp"
#include "kit/core/result.hpp"
#include "kit/plugin/metadata.hpp"

namespace kit {

class PluginContext;

class Plugin {
 public:
  virtual ~Plugin() = default;
  // No side effects; may be called more than once.
  virtual PluginMetadata GetMetadata() = 0;
  // Serves a command run and shows every failure of it itself; returns the
  // failure (for the exit status) or success (help included).
  virtual Status Run(PluginContext& context, const std::vector<std::string>& args) = 0;
  // Shows a failure that ended the run outside the plug-in's Run (a
  // configuration error), as the plug-in shows its own.
  virtual void ReportFailure(const Error& error) = 0;
};

// The exit status of a run that ended as `outcome` says: 0 on success; 2 for a
// configuration error or an interrupted prompt; 3 for an unknown command; 1
// for every other failure.
int ExitStatus(const Status& outcome);

// Whether `args` (without the program path) is a metadata request: exactly
// one argument, "SendMetadata".
bool IsMetadataRequest(const std::vector<std::string>& args);

// The plug-in's metadata with the kit's version stamped in, as compact JSON.
std::string MetadataDocument(Plugin& plugin);

// Drops the program path and serves the request; returns the exit status.
int Start(Plugin& plugin, Environment& env, int argc, const char* const* argv);

// A metadata request writes MetadataDocument in one write, with no line break,
// and touches no file. A command run builds the context for the plug-in's
// name, loads the host configuration (a configuration error ends the run
// with status 2), installs the kit's translation for the configured locale and
// hands the run to the plug-in.
int StartWithArgs(Plugin& plugin, Environment& env, const std::vector<std::string>& args);

}  // namespace kit
