// deployment-user-delete: delete a user on a specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/commands/task_tracking.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentUserDelete : public DeploymentCommand {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-user-delete",
        .ShortName = "user-delete",
        .Description = "Delete a user on a specified deployment",
        .Usage = "norvalecloud qst deployment-user-delete <deployableid> <username>",
        .Flags = {flags::Json(), flags::Nowait()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 2, usage::kNeedInstanceAndUser));
    const bool json = invocation.Bool("json");
    const bool nowait = invocation.Bool("nowait");
    auto target = LookupDeployment(*invClient_, *plugin_, invocation.Arg(0));
    if (!target) return kit::Fail(target.error());
    auto task = target->client.UserDelete(target->resource.CRN, invocation.Arg(1));
    if (!task) return kit::Fail(task.error());
    return RunTaskLaunchSequence(*ui_, *plugin_, *task,
                                 "The user is being deleted with this task:", json, nowait);
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentUserDelete(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentUserDelete>();
}

}  // namespace qst::commands
