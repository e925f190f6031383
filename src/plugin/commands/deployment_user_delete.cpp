// deployment-user-delete: delete a user on a specified deployment.
#include <utility>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/task_launch.hpp"
#include "plugin/core/arguments.hpp"

namespace qst::commands {

namespace {

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  // Two positional arguments, the deployment id and then the user name, which DeploymentCall
  // passes on to UserDelete. StartDeploymentTask receives the heading printed above the resulting
  // task.
  KIT_TRY(RequireExactly(invocation, 2, usage::kNeedInstanceAndUser));
  return StartDeploymentTask(context, invocation, "The user is being deleted with this task:",
                             DeploymentCall(&api::QuillstoneClient::UserDelete, invocation.Arg(1)));
}

}  // namespace

Command NewDeploymentUserDelete(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployment-user-delete",
      .ShortName = "user-delete",
      .Description = "Delete a user on a specified deployment",
      .Usage = "norvalecloud qst deployment-user-delete <deployableid> <username>",
      .Flags = {flags::Json(), flags::Nowait()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
