// deployment-user-create: create a database level user for a specified deployment.
#include <memory>
#include <string_view>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/password_prompts.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentUserCreate : public DeploymentCommand {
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
    // Checked before anything else: the clients exist only after a set-up.
    KIT_TRY(RequireOneOf(invocation, {2, 3}, usage::kNeedInstanceAndUser));
    return RunUserPasswordCommand(
        invocation, *ui_, *plugin_, *invClient_,
        [](const api::QuillstoneClient& client, std::string_view deployment, std::string_view user,
           std::string_view password) { return client.UserCreate(deployment, user, password); },
        "The user is being created with this task:");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentUserCreate(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentUserCreate>();
}

}  // namespace qst::commands
