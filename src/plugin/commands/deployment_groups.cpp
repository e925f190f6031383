// deployment-groups: show group information for a specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentGroups : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-groups",
        .ShortName = "groups",
        .Description = "Show group information for a specified deployment",
        .Usage = "norvalecloud qst deployment-groups <deploymentid>",
        .Flags = {flags::Json()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentGroups(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentGroups>();
}

}  // namespace qst::commands
