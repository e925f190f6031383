// deployment-groups-set: set group information for a specified deployment.
#include <memory>
#include <string>
#include <string_view>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/commands/task_tracking.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

constexpr std::string_view kNoAllocationGiven =
    "Must set one or more of --memory <value>, --cpu <value> or --disk <value>";

class DeploymentGroupsSet : public DeploymentCommand {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-groups-set",
        .ShortName = "groups-set",
        .Description = "Set group information for a specified deployment",
        .Usage =
            "norvalecloud qst deployment-groups-set <deploymentid> <memberid> [--memory <val>] "
            "[--cpu <val>]",
        .Flags = {flags::Json(), flags::Memory(), flags::Cpu(), flags::Nowait(), flags::Disk()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 2, usage::kNeedInstanceAndGroup));
    const bool json = invocation.Bool("json");
    const bool nowait = invocation.Bool("nowait");
    // Only the allocations written on the command line are sent, zero included.
    models::SetGroup change;
    if (invocation.IsSet("memory")) {
      change.Group.Memory = models::MemoryGroupSet{invocation.Int("memory")};
    }
    if (invocation.IsSet("cpu")) change.Group.CPU = models::CPUGroupSet{invocation.Int("cpu")};
    if (invocation.IsSet("disk")) change.Group.Disk = models::DiskGroupSet{invocation.Int("disk")};
    if (!change.Group.Memory && !change.Group.CPU && !change.Group.Disk) {
      return kit::Fail(std::string(kNoAllocationGiven), kit::Error::Kind::Usage);
    }
    auto target = LookupDeployment(*invClient_, *plugin_, invocation.Arg(0));
    if (!target) return kit::Fail(target.error());
    auto task = target->client.DeploymentGroupsSet(target->resource.CRN, invocation.Arg(1), change);
    if (!task) return kit::Fail(task.error());
    return RunTaskLaunchSequence(*ui_, *plugin_, *task,
                                 "The groups are being set with this task:", json, nowait);
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentGroupsSet(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentGroupsSet>();
}

}  // namespace qst::commands
