// deployment-whitelist-add: add to the IP address whitelist of the specified deployment.
#include <utility>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/task_launch.hpp"
#include "plugin/core/arguments.hpp"

namespace qst::commands {

namespace {

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  // Three positional arguments: deployment id, address and description, with the last two passed
  // to WhitelistIPAddressAdd in that order. A description containing spaces must be quoted in the
  // shell to stay one argument, or RequireExactly rejects the count.
  KIT_TRY(RequireExactly(invocation, 3, usage::kNeedInstanceIpAndDescription));
  return StartDeploymentTask(context, invocation, "The ip address is being added with this task:",
                             DeploymentCall(&api::QuillstoneClient::WhitelistIPAddressAdd,
                                            invocation.Arg(1), invocation.Arg(2)));
}

}  // namespace

Command NewDeploymentWhitelistAdd(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployment-whitelist-add",
      .ShortName = "wl-add",
      .Description = "Add to the IP address whitelist of the specified deployment",
      .Usage = "norvalecloud qst deployment-whitelist-add <deployableid> <ipaddress> <description>",
      .Flags = {flags::Json(), flags::Nowait()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
