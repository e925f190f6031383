// deployment-groups-set: set group information for a specified deployment.
#include <string>
#include <string_view>
#include <utility>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/task_launch.hpp"
#include "plugin/core/arguments.hpp"

namespace qst::commands {

namespace {

constexpr std::string_view kNoAllocationGiven =
    "Must set one or more of --memory <value>, --cpu <value> or --disk <value>";

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  // Exactly two positional arguments, the deployment id and the member id; the second becomes the
  // group argument of DeploymentGroupsSet.
  KIT_TRY(RequireExactly(invocation, 2, usage::kNeedInstanceAndGroup));
  // Only the allocations written on the command line are sent, zero included.
  models::SetGroup change;
  if (invocation.IsSet("memory")) {
    change.Group.Memory = models::MemoryGroupSet{invocation.Int("memory")};
  }
  if (invocation.IsSet("cpu")) change.Group.CPU = models::CPUGroupSet{invocation.Int("cpu")};
  if (invocation.IsSet("disk")) change.Group.Disk = models::DiskGroupSet{invocation.Int("disk")};
  // Checked before any lookup or request. For example, `groups-set dep member` with no allocation
  // flag fails here as a usage error.
  if (!change.Group.Memory && !change.Group.CPU && !change.Group.Disk) {
    return kit::Fail(std::string(kNoAllocationGiven), kit::Error::Kind::Usage);
  }
  // DeploymentCall packs the client method with the group id and the change, in place of the
  // hand-written lambda other commands pass.
  return StartDeploymentTask(
      context, invocation, "The groups are being set with this task:",
      DeploymentCall(&api::QuillstoneClient::DeploymentGroupsSet, invocation.Arg(1), change));
}

}  // namespace

Command NewDeploymentGroupsSet(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployment-groups-set",
      .ShortName = "groups-set",
      .Description = "Set group information for a specified deployment",
      .Usage =
          "norvalecloud qst deployment-groups-set <deploymentid> <memberid> [--memory <val>] "
          "[--cpu <val>]",
      .Flags = {flags::Json(), flags::Memory(), flags::Cpu(), flags::Nowait(), flags::Disk()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
