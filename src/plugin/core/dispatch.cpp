#include <algorithm>
#include <optional>
#include <string_view>

#include "kit/context/plugin_context.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/core/command_context.hpp"
#include "plugin/core/failure.hpp"
#include "plugin/core/plugin.hpp"
#include "plugin/core/wait_timeout.hpp"

namespace qst {

namespace {

// The flag that makes a run print only its JSON document on standard output.
constexpr std::string_view kJsonFlag = "json";

bool hasFlag(const Metadata& metadata, std::string_view name) {
  return std::any_of(metadata.Flags.begin(), metadata.Flags.end(),
                     [&](const kit::cli::Flag& flag) { return flag.HasName(name); });
}

// A command that starts or shows a task waits for it unless told not to (or
// asked for JSON); a bad wait bound is refused before any request is made.
kit::Status checkWaitBound(const Metadata& metadata, const kit::cli::Invocation& invocation,
                           const kit::Environment& env) {
  if (!hasFlag(metadata, "nowait") || invocation.Bool("nowait") || invocation.Bool("json")) {
    return {};
  }
  KIT_TRY(WaitTimeout(env));
  return {};
}

// How the command-line parser ended a run that ran no command: success (help),
// a rejected command line or an unknown command, both already reported.
kit::Status parserOutcome(int status) {
  if (status == kit::cli::kExitOk) return {};
  return kit::Fail(kit::Error(), status == kit::cli::kExitUnknownCommand
                                     ? kit::Error::Shown::UnknownCommand
                                     : kit::Error::Shown::Rejected);
}

}  // namespace

kit::cli::Command ToParserCommand(const Metadata& metadata) {
  kit::cli::Command command;
  command.name = metadata.Name;
  command.shortName = metadata.ShortName;
  command.usage = metadata.Usage;
  command.description = metadata.Description;
  command.flags = metadata.Flags;
  return command;
}

kit::Status RunCommand(const Command& command, kit::terminal::UI& ui, kit::PluginContext& context,
                       const kit::cli::Invocation& invocation) {
  const Metadata& metadata = command.metadata;
  ui.SetJSONOutput(hasFlag(metadata, kJsonFlag) && invocation.Bool(kJsonFlag));
  auto status = checkWaitBound(metadata, invocation, context.Env());
  if (status) {
    CommandContext run(ui, context);
    status = command.run(run, invocation);
  }
  if (status) return status;
  const bool usage = status.error().shown == kit::Error::Shown::Usage;
  ShowFailure(ui, status.error(),
              usage ? kit::cli::CommandHelp(ToParserCommand(metadata)) : std::string());
  return status;
}

kit::Status QSTPlugin::Dispatch(kit::PluginContext& context, kit::terminal::UI& ui,
                                const std::vector<std::string>& args) {
  const kit::PluginMetadata plugin = GetMetadata();
  kit::cli::App app("Norvale Quillstone Plugin");
  app.usage = plugin.Namespaces.front().Description;
  app.version = plugin.Version.String();
  app.documentFlag = std::string(kJsonFlag);
  // The failure of the command that ran, already shown, for the exit status.
  std::optional<kit::Error> failure;
  for (const Command& command : commands_) {
    auto parserCommand = ToParserCommand(command.metadata);
    parserCommand.action = [&command, &ui, &context,
                            &failure](const kit::cli::Invocation& invocation) {
      auto status = RunCommand(command, ui, context, invocation);
      if (!status) failure = status.error();
      return status;
    };
    app.commands.push_back(std::move(parserCommand));
  }
  std::vector<std::string> parserArgs{"qst"};
  parserArgs.insert(parserArgs.end(), args.begin(), args.end());
  const int parsed = app.Run(env_, parserArgs);
  if (failure) return kit::Fail(std::move(*failure));
  return parserOutcome(parsed);
}

}  // namespace qst
