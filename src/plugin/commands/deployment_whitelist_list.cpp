// deployment-whitelist-list: list the IP address whitelist of the specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentWhitelistList : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-whitelist-list",
        .ShortName = "wl-ls",
        .Description = "List the IP address whitelist of the specified deployment",
        .Usage = "norvalecloud qst deployment-whitelist-list <deployableid>",
        .Flags = {flags::Json()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentWhitelistList(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentWhitelistList>();
}

}  // namespace qst::commands
