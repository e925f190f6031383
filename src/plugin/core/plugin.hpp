// The plug-in object: its metadata for the host tool and the dispatch of a
// command run to one of the commands of the command table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/cli/app.hpp"
#include "kit/cli/flag.hpp"
#include "kit/core/environment.hpp"
#include "kit/plugin/metadata.hpp"
#include "kit/plugin/plugin.hpp"
#include "plugin/core/command.hpp"

namespace kit::terminal {
class UI;
}

namespace qst {

inline constexpr kit::VersionType kPluginVersion{0, 5, 10};

class QSTPlugin : public kit::Plugin {
 public:
  // `commands` are the rows of the command table, in table order.
  QSTPlugin(kit::Environment& env, std::vector<Command> commands);
  ~QSTPlugin() override;

  kit::PluginMetadata GetMetadata() override;

  // Sets up the run's services from the context (plug-in catalogue, trace
  // logger, colour, terminal), then Dispatch.
  kit::Status Run(kit::PluginContext& context, const std::vector<std::string>& args) override;

  // Shows the failure on the run's terminal (made now when the run has none yet).
  void ReportFailure(const kit::Error& error) override;

  // Registers the commands with the parser and runs it over "qst" followed by
  // `args`. Returns success (help included) or the failure of the command or
  // its command line, already shown.
  kit::Status Dispatch(kit::PluginContext& context, kit::terminal::UI& ui,
                       const std::vector<std::string>& args);

  // The rows of the command table, in table order.
  const std::vector<Command>& Commands() const { return commands_; }

 private:
  kit::Environment& env_;
  std::vector<Command> commands_;
  std::unique_ptr<kit::terminal::UI> ui;
};

// The host's flag records: the whole name string, the usage text, HasValue and
// Hidden always false.
std::vector<kit::Flag> ConvertToPluginFlags(const std::vector<kit::cli::Flag>& flags);

// What the action of a command does once the parser has selected it: runs it
// with a fresh CommandContext and, on error, ShowFailure (with the command's
// help for a usage error). The error is returned for the run's exit status.
kit::Status RunCommand(const Command& command, kit::terminal::UI& ui, kit::PluginContext& context,
                       const kit::cli::Invocation& invocation);

// The parser's command for a command's row (without its action).
kit::cli::Command ToParserCommand(const Metadata& metadata);

}  // namespace qst
