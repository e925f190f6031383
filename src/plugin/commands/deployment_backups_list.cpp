// deployment-backups-list: list all backups for a specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentBackupsList : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-backups-list",
        .ShortName = "backups",
        .Description = "List all backups for a specified deployment",
        .Usage = "norvalecloud qst deployment-backups-list <deploymentid>",
        .Flags = {flags::Json(), flags::Scheduled(), flags::First()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentBackupsList(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentBackupsList>();
}

}  // namespace qst::commands
