// deployment-backup-now: initiate an on-demand backup on a specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/commands/task_tracking.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentBackupNow : public DeploymentCommand {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-backup-now",
        .ShortName = "backup-now",
        .Description = "Initiate an on-demand backup on a specified deployment",
        .Usage = "norvalecloud qst backup-now <deploymentid>",
        .Flags = {flags::Json(), flags::Nowait()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
    const bool json = invocation.Bool("json");
    const bool nowait = invocation.Bool("nowait");
    auto target = LookupDeployment(*invClient_, *plugin_, invocation.Arg(0));
    if (!target) return kit::Fail(target.error());
    auto started = target->client.BackupNow(target->resource.CRN);
    if (!started) return FailPrinted(started.error());
    return RunTaskLaunchSequence(*ui_, *plugin_, *started,
                                 "The backup is being created with this task:", json, nowait);
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentBackupNow(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentBackupNow>();
}

}  // namespace qst::commands
