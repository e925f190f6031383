// deployment-user-create: create a database level user for a specified deployment.
#include <utility>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/password_prompts.hpp"

namespace qst::commands {

namespace {

// Everything past choosing UserCreate and the heading is done in StartUserPasswordTask, which
// deployment-user-password shares. The usage asks for the deployment id, the new user name and its
// password.
kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  return StartUserPasswordTask(context, invocation, &api::QuillstoneClient::UserCreate,
                               "The user is being created with this task:");
}

}  // namespace

Command NewDeploymentUserCreate(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployment-user-create",
      .ShortName = "user-create",
      .Description = "Create a database level user for a specified deployment",
      .Usage = "norvalecloud qst deployment-user-create <deployableid> <newusername> <newpassword>",
      .Flags = {flags::Json(), flags::Nowait()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
