// deployment-whitelist-delete: delete from the IP address whitelist of the specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentWhitelistDelete : public CommandBase {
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
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentWhitelistDelete(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentWhitelistDelete>();
}

}  // namespace qst::commands
