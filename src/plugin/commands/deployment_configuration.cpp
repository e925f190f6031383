// deployment-configuration: change the configuration of a specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentConfiguration : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-configuration",
        .ShortName = "configuration",
        .Description = "Change the configuration of a specified deployment",
        .Usage = "norvalecloud qst deployment-configuration <deploymentid> <settings JSON>",
        .Flags = {flags::Json(), flags::Nowait()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 2, usage::kConfigurationTakesTwoArguments));
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentConfiguration(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentConfiguration>();
}

}  // namespace qst::commands
