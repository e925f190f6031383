// deployment-user-password: change the password of a user on a specified deployment.
#include <utility>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/password_prompts.hpp"

namespace qst::commands {

namespace {

// Same path as deployment-user-create, with UserUpdate in place of UserCreate. The usage takes the
// deployment id, an existing user name and the new password.
kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  return StartUserPasswordTask(context, invocation, &api::QuillstoneClient::UserUpdate,
                               "The user's password is being changed with this task:");
}

}  // namespace

Command NewDeploymentUserPassword(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployment-user-password",
      .ShortName = "user-password",
      .Description = "Change the password of a user on a specified deployment",
      .Usage = "norvalecloud qst deployment-user-password <deployableid> <username> <newpassword>",
      .Flags = {flags::Json(), flags::Nowait()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
