// deployment-backup-now: initiate an on-demand backup on a specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentBackupNow : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-backup-now",
        .ShortName = "backup-now",
        .Description = "Initiate an on-demand backup on a specified deployment",
        .Usage = "norvalecloud qst backup-now <deploymentid>",
        .Flags = {flags::Json(), flags::Nowait()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentBackupNow(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentBackupNow>();
}

}  // namespace qst::commands
