// deployment-configuration: change the configuration of a specified deployment.
#include <utility>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/configuration_settings.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/task_launch.hpp"
#include "plugin/core/arguments.hpp"

namespace qst::commands {

namespace {

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  KIT_TRY(RequireExactly(invocation, 2, usage::kConfigurationTakesTwoArguments));
  // The settings are read once the deployment is found: a lookup error wins
  // over malformed settings.
  return StartDeploymentTask(
      context, invocation, "The deployment's configuration is being changed with this task:",
      [&](const DeploymentTarget& target) -> kit::Result<models::TaskWrapper> {
        KIT_TRY_ASSIGN(const auto settings, ParseSettings(invocation.Arg(1)));
        return target.client.ConfigurationUpdate(target.resource.CRN, settings);
      });
}

}  // namespace

Command NewDeploymentConfiguration(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployment-configuration",
      .ShortName = "configuration",
      .Description = "Change the configuration of a specified deployment",
      .Usage = "norvalecloud qst deployment-configuration <deploymentid> <settings JSON>",
      .Flags = {flags::Json(), flags::Nowait()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
