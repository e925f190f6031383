// deployment-whitelist-delete: delete from the IP address whitelist of the specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/commands/task_tracking.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentWhitelistDelete : public DeploymentCommand {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-whitelist-delete",
        .ShortName = "wl-del",
        .Description = "Delete from the IP address whitelist of the specified deployment",
        .Usage = "norvalecloud qst deployment-whitelist-delete <deployableid> <ipaddress>",
        .Flags = {flags::Json(), flags::Nowait()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 2, usage::kNeedInstanceAndIp));
    const bool json = invocation.Bool("json");
    const bool nowait = invocation.Bool("nowait");
    auto target = LookupDeployment(*invClient_, *plugin_, invocation.Arg(0));
    if (!target) return kit::Fail(target.error());
    auto task = target->client.WhitelistIPAddressDelete(target->resource.CRN, invocation.Arg(1));
    if (!task) return kit::Fail(task.error());
    return RunTaskLaunchSequence(*ui_, *plugin_, *task,
                                 "The ip address is being deleted with this task:", json, nowait);
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentWhitelistDelete(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentWhitelistDelete>();
}

}  // namespace qst::commands
