#include <string_view>

#include "kit/terminal/ui.hpp"
#include "plugin/core/plugin.hpp"

namespace qst {

namespace {

// The prefix of the commands' usage errors, after which the help is shown.
constexpr std::string_view kIncorrectUsage = "Incorrect usage.";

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

kit::Status RunCommand(Command& command, kit::terminal::UI& ui, kit::PluginContext& context,
                       const kit::cli::Invocation& invocation) {
  command.Setup(ui, context);
  auto status = command.Run(invocation);
  if (status || IsAlreadyReported(status.error())) return status;
  const auto& message = status.error().message;
  ui.Failed(message);
  if (message.starts_with(kIncorrectUsage)) {
    auto& out = ui.Writer();
    out << kit::cli::CommandHelp(ToParserCommand(command.Metadata()));
    out.flush();
  }
  return status;
}

int QSTPlugin::Dispatch(kit::PluginContext& context, kit::terminal::UI& ui,
                        const std::vector<std::string>& args) {
  kit::cli::App app("Norvale Quillstone Plugin");
  // The objects must outlive the parser's run: the selected one is set up and run.
  auto commands = getCommands();
  for (auto& command : commands) {
    auto parserCommand = ToParserCommand(command->Metadata());
    parserCommand.action = [&command = *command, &ui,
                            &context](const kit::cli::Invocation& invocation) {
      return RunCommand(command, ui, context, invocation);
    };
    app.commands.push_back(std::move(parserCommand));
  }
  std::vector<std::string> parserArgs{"qst"};
  parserArgs.insert(parserArgs.end(), args.begin(), args.end());
  return app.Run(env_, parserArgs);
}

}  // namespace qst
