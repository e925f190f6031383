// deployment-whitelist-add: add to the IP address whitelist of the specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentWhitelistAdd : public CommandBase {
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
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentWhitelistAdd(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentWhitelistAdd>();
}

}  // namespace qst::commands
