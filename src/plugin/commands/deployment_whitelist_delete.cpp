// deployment-whitelist-delete: delete from the IP address whitelist of the specified deployment.
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/task_launch.hpp"
#include "plugin/core/arguments.hpp"

namespace qst::commands {

namespace {

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  KIT_TRY(RequireExactly(invocation, 2, usage::kNeedInstanceAndIp));
  return StartDeploymentTask(
      context, invocation,
      "The ip address is being deleted with this task:", [&](const DeploymentTarget& target) {
        return target.client.WhitelistIPAddressDelete(target.resource.CRN, invocation.Arg(1));
      });
}

}  // namespace

Command NewDeploymentWhitelistDelete(const CommandDefaults& /*defaults*/) {
  return {
      .metadata = {.Name = "deployment-whitelist-delete",
                   .ShortName = "wl-del",
                   .Description =
                       "Delete from the IP address whitelist of the specified deployment",
                   .Usage =
                       "norvalecloud qst deployment-whitelist-delete <deployableid> <ipaddress>",
                   .Flags = {flags::Json(), flags::Nowait()}},
      .run = run};
}

}  // namespace qst::commands
