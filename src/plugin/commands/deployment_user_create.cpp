// deployment-user-create: create a database level user for a specified deployment.
#include <string>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/password_prompts.hpp"
#include "plugin/commands/task_launch.hpp"
#include "plugin/core/arguments.hpp"

namespace qst::commands {

namespace {

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  KIT_TRY(RequireOneOf(invocation, {2, 3}, usage::kNeedInstanceAndUser));
  KIT_TRY_ASSIGN(const std::string password, NewPasswordArgument(context.ui, invocation));
  return StartDeploymentTask(
      context, invocation,
      "The user is being created with this task:", [&](const DeploymentTarget& target) {
        return target.client.UserCreate(target.resource.CRN, invocation.Arg(1), password);
      });
}

}  // namespace

Command NewDeploymentUserCreate(const CommandDefaults& /*defaults*/) {
  return {.metadata = {.Name = "deployment-user-create",
                       .ShortName = "user-create",
                       .Description = "Create a database level user for a specified deployment",
                       .Usage = "norvalecloud qst deployment-user-create <deployableid> "
                                "<newusername> <newpassword>",
                       .Flags = {flags::Json(), flags::Nowait()}},
          .run = run};
}

}  // namespace qst::commands
