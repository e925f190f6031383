// deployment-user-create: create a database level user for a specified deployment.
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/password_prompts.hpp"

namespace qst::commands {

Command NewDeploymentUserCreate(const CommandDefaults& /*defaults*/) {
  return {
      .metadata =
          {.Name = "deployment-user-create",
           .ShortName = "user-create",
           .Description = "Create a database level user for a specified deployment",
           .Usage =
               "norvalecloud qst deployment-user-create <deployableid> <newusername> <newpassword>",
           .Flags = {flags::Json(), flags::Nowait()}},
      .run = UserPasswordTask(&api::QuillstoneClient::UserCreate,
                              "The user is being created with this task:")};
}

}  // namespace qst::commands
