// deployment-whitelist-delete: delete from the IP address whitelist of the specified deployment.
#include <utility>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/task_launch.hpp"
#include "plugin/core/arguments.hpp"

namespace qst::commands {

namespace {

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  // Two positional arguments, the deployment id and the address to remove, which goes as typed to
  // WhitelistIPAddressDelete. This command does not check that the address is on the list.
  KIT_TRY(RequireExactly(invocation, 2, usage::kNeedInstanceAndIp));
  return StartDeploymentTask(
      context, invocation, "The ip address is being deleted with this task:",
      DeploymentCall(&api::QuillstoneClient::WhitelistIPAddressDelete, invocation.Arg(1)));
}

}  // namespace

Command NewDeploymentWhitelistDelete(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployment-whitelist-delete",
      .ShortName = "wl-del",
      .Description = "Delete from the IP address whitelist of the specified deployment",
      .Usage = "norvalecloud qst deployment-whitelist-delete <deployableid> <ipaddress>",
      .Flags = {flags::Json(), flags::Nowait()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
