// deployment-tasks-list: list tasks related to a specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentTasksList : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-tasks-list",
        .ShortName = "tasks",
        .Description = "List tasks related to a specified deployment",
        .Usage = "norvalecloud qst deployment-tasks <deploymentid>",
        .Flags = {flags::Json()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentTasksList(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentTasksList>();
}

}  // namespace qst::commands
