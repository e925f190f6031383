// deployment-about: show details about a specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentAbout : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-about",
        .ShortName = "about",
        .Description = "Show details about a specified deployment",
        .Usage = "norvalecloud qst deployment-about <deploymentid>",
        .Flags = {flags::Json(), flags::AllAbout()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentAbout(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentAbout>();
}

}  // namespace qst::commands
