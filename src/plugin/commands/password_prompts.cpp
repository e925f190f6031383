/*
 * Gets passwords through required prompts with hidden input, and starts the tasks that set a
 * user's password. AskNewPassword asks twice through AskPassword and compares the answers.
 * StartUserPasswordTask takes the password from the third positional argument or from those
 * prompts. It does this before any lookup, then hands it, with the user name, to
 * StartDeploymentTask.
 */
#include "plugin/commands/password_prompts.hpp"

#include "plugin/commands/task_launch.hpp"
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
  KIT_TRY_ASSIGN(std::string password, AskPassword(ui, "User Password>"));
  KIT_TRY_ASSIGN(const std::string confirmation, AskPassword(ui, "Confirm User Password>"));
  // The comparison is exact; no trimming or case folding is applied.
  if (password != confirmation) return kit::Fail(std::string(kPasswordsDoNotMatch));
  return password;
}

kit::Status StartUserPasswordTask(CommandContext& context, const kit::cli::Invocation& invocation,
                                  UserPasswordRequest request, std::string_view launchMessage) {
  KIT_TRY(RequireOneOf(invocation, {2, 3}, usage::kNeedInstanceAndUser));
  std::string password;
  // With a third argument given, no prompt is shown at all.
  if (invocation.NArg() == 3) {
    password = invocation.Arg(2);
  } else {
    KIT_TRY_ASSIGN(password, AskNewPassword(context.ui));
  }
  // Argument 0 names the deployment, which StartDeploymentTask looks up. Argument 1 is the user,
  // and DeploymentCall keeps copies of both strings in the request.
  return StartDeploymentTask(context, invocation, launchMessage,
                             DeploymentCall(request, invocation.Arg(1), password));
}

}  // namespace qst::commands
