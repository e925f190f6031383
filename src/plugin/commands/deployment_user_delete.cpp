// deployment-user-delete: delete a user on a specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentUserDelete : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-user-delete",
        .ShortName = "user-delete",
        .Description = "Delete a user on a specified deployment",
        .Usage = "norvalecloud qst deployment-user-delete <deployableid> <username>",
        .Flags = {flags::Json(), flags::Nowait()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 2, usage::kNeedInstanceAndUser));
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentUserDelete(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentUserDelete>();
}

}  // namespace qst::commands
