#include "plugin/commands/password_prompts.hpp"

#include "plugin/commands/steps.hpp"
#include "plugin/commands/task_tracking.hpp"
#include "plugin/core/arguments.hpp"

namespace qst::commands {

kit::Result<std::string> AskPassword(kit::terminal::UI& ui, std::string question) {
  kit::terminal::PromptOptions options;
  options.Required = true;
  options.HideInput = true;
  std::string answer;
  KIT_TRY(ui.Prompt(std::move(question), std::move(options)).Resolve(&answer));
  return answer;
}

kit::Result<std::string> AskNewPassword(kit::terminal::UI& ui) {
  auto password = AskPassword(ui, "User Password>");
  if (!password) return password;
  auto confirmation = AskPassword(ui, "Confirm User Password>");
  if (!confirmation) return confirmation;
  if (*password != *confirmation) return kit::Fail(std::string(kPasswordsDoNotMatch));
  return password;
}

kit::Status RunUserPasswordCommand(const kit::cli::Invocation& invocation, kit::terminal::UI& ui,
                                   kit::PluginContext& context,
                                   const api::InventoryClient& inventory,
                                   const UserPasswordCall& call, std::string_view launchMessage) {
  const bool json = invocation.Bool("json");
  const bool nowait = invocation.Bool("nowait");
  std::string password;
  if (invocation.NArg() == 3) {
    password = invocation.Arg(2);
  } else {
    auto answer = AskNewPassword(ui);
    if (!answer) return kit::Fail(answer.error());
    password = std::move(*answer);
  }
  auto target = LookupDeployment(inventory, context, invocation.Arg(0));
  if (!target) return kit::Fail(target.error());
  auto task = call(target->client, target->resource.CRN, invocation.Arg(1), password);
  if (!task) return kit::Fail(task.error());
  return RunTaskLaunchSequence(ui, context, *task, launchMessage, json, nowait);
}

}  // namespace qst::commands
