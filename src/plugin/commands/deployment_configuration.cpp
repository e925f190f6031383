// deployment-configuration: change the configuration of a specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/configuration_settings.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/commands/task_tracking.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentConfiguration : public DeploymentCommand {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-configuration",
        .ShortName = "configuration",
        .Description = "Change the configuration of a specified deployment",
        .Usage = "norvalecloud qst deployment-configuration <deploymentid> <settings JSON>",
        .Flags = {flags::Json(), flags::Nowait()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    const bool json = invocation.Bool("json");
    const bool nowait = invocation.Bool("nowait");
    KIT_TRY(RequireExactly(invocation, 2, usage::kConfigurationTakesTwoArguments));
    // The deployment is looked up first: its error wins over malformed settings.
    auto target = LookupDeployment(*invClient_, *plugin_, invocation.Arg(0));
    if (!target) return kit::Fail(target.error());
    auto settings = ParseSettings(invocation.Arg(1));
    if (!settings) return kit::Fail(settings.error());
    auto started = target->client.ConfigurationUpdate(target->resource.CRN, *settings);
    if (!started) return kit::Fail(started.error());
    return RunTaskLaunchSequence(
        *ui_, *plugin_, *started,
        "The deployment's configuration is being changed with this task:", json, nowait);
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentConfiguration(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentConfiguration>();
}

}  // namespace qst::commands
