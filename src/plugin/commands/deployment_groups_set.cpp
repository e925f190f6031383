// deployment-groups-set: set group information for a specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentGroupsSet : public CommandBase {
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
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentGroupsSet(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentGroupsSet>();
}

}  // namespace qst::commands
