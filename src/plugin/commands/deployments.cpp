// deployments: list all deployments.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class Deployments : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployments",
        .ShortName = "ls",
        .Description = "List all deployments",
        .Usage = "norvalecloud qst deployments-list",
        .Flags = {flags::Json(), flags::AllDeployments()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& /*invocation*/) override {
    // Extra positional arguments are ignored.
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeployments(const CommandDefaults& /*defaults*/) {
  return std::make_unique<Deployments>();
}

}  // namespace qst::commands
