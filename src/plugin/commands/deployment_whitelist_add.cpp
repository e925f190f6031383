// deployment-whitelist-add: add to the IP address whitelist of the specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/commands/task_tracking.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentWhitelistAdd : public DeploymentCommand {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-whitelist-add",
        .ShortName = "wl-add",
        .Description = "Add to the IP address whitelist of the specified deployment",
        .Usage =
            "norvalecloud qst deployment-whitelist-add <deployableid> <ipaddress> <description>",
        .Flags = {flags::Json(), flags::Nowait()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 3, usage::kNeedInstanceIpAndDescription));
    const bool json = invocation.Bool("json");
    const bool nowait = invocation.Bool("nowait");
    auto target = LookupDeployment(*invClient_, *plugin_, invocation.Arg(0));
    if (!target) return kit::Fail(target.error());
    auto task = target->client.WhitelistIPAddressAdd(target->resource.CRN, invocation.Arg(1),
                                                     invocation.Arg(2));
    if (!task) return kit::Fail(task.error());
    return RunTaskLaunchSequence(*ui_, *plugin_, *task,
                                 "The ip address is being added with this task:", json, nowait);
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentWhitelistAdd(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentWhitelistAdd>();
}

}  // namespace qst::commands
