// deployment-backup-now: initiate an on-demand backup on a specified deployment.
#include <utility>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/task_launch.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/failure.hpp"

namespace qst::commands {

namespace {

// Needs exactly one positional argument, the deployment id. StartDeploymentTask gets the heading
// to print above the task and a lambda that, given the resolved deployment target, asks the client
// for the backup.
kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
  return StartDeploymentTask(
      context, invocation, "The backup is being created with this task:",
      [&](const DeploymentTarget& target) -> kit::Result<models::TaskWrapper> {
        auto started = target.client.BackupNow(target.resource.CRN);
        // A failed request goes through ReportPrinted on the UI instead of being returned as it
        // is. A success passes the task wrapper on unchanged.
        if (!started) return ReportPrinted(context.ui, started.error());
        return started;
      });
}

}  // namespace

Command NewDeploymentBackupNow(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployment-backup-now",
      .ShortName = "backup-now",
      .Description = "Initiate an on-demand backup on a specified deployment",
      .Usage = "norvalecloud qst backup-now <deploymentid>",
      .Flags = {flags::Json(), flags::Nowait()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
