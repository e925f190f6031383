// deployment-user-password: change the password of a user on a specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentUserPassword : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-user-password",
        .ShortName = "user-password",
        .Description = "Change the password of a user on a specified deployment",
        .Usage =
            "norvalecloud qst deployment-user-password <deployableid> <username> <newpassword>",
        .Flags = {flags::Json(), flags::Nowait()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireOneOf(invocation, {2, 3}, usage::kNeedInstanceAndUser));
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentUserPassword(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentUserPassword>();
}

}  // namespace qst::commands
