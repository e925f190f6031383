#include "plugin/commands/password_prompts.hpp"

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
  if (password != confirmation) return kit::Fail(std::string(kPasswordsDoNotMatch));
  return password;
}

kit::Result<std::string> NewPasswordArgument(kit::terminal::UI& ui,
                                             const kit::cli::Invocation& invocation) {
  if (invocation.NArg() == 3) return invocation.Arg(2);
  return AskNewPassword(ui);
}

}  // namespace qst::commands
