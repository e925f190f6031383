// deployment-user-create: create a database level user for a specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentUserCreate : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-user-create",
        .ShortName = "user-create",
        .Description = "Create a database level user for a specified deployment",
        .Usage =
            "norvalecloud qst deployment-user-create <deployableid> <newusername> <newpassword>",
        .Flags = {flags::Json(), flags::Nowait()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireOneOf(invocation, {2, 3}, usage::kNeedInstanceAndUser));
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentUserCreate(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentUserCreate>();
}

}  // namespace qst::commands
