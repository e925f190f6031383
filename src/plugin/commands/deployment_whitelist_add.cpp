// deployment-whitelist-add: add to the IP address whitelist of the specified deployment.
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/task_launch.hpp"
#include "plugin/core/arguments.hpp"

namespace qst::commands {

namespace {

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  KIT_TRY(RequireExactly(invocation, 3, usage::kNeedInstanceIpAndDescription));
  return StartDeploymentTask(context, invocation, "The ip address is being added with this task:",
                             [&](const DeploymentTarget& target) {
                               return target.client.WhitelistIPAddressAdd(
                                   target.resource.CRN, invocation.Arg(1), invocation.Arg(2));
                             });
}

}  // namespace

Command NewDeploymentWhitelistAdd(const CommandDefaults& /*defaults*/) {
  return {.metadata = {.Name = "deployment-whitelist-add",
                       .ShortName = "wl-add",
                       .Description = "Add to the IP address whitelist of the specified deployment",
                       .Usage = "norvalecloud qst deployment-whitelist-add <deployableid> "
                                "<ipaddress> <description>",
                       .Flags = {flags::Json(), flags::Nowait()}},
          .run = run};
}

}  // namespace qst::commands
