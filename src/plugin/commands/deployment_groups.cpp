// deployment-groups: show group information for a specified deployment.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/group_table.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

class DeploymentGroups : public DeploymentCommand {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-groups",
        .ShortName = "groups",
        .Description = "Show group information for a specified deployment",
        .Usage = "norvalecloud qst deployment-groups <deploymentid>",
        .Flags = {flags::Json()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
    const bool json = invocation.Bool("json");
    auto target = LookupDeployment(*invClient_, *plugin_, invocation.Arg(0));
    if (!target) return kit::Fail(target.error());
    auto groups = target->client.DeploymentGroups(target->resource.CRN);
    if (!groups) return FailPrinted(groups.error());
    if (json) {
      PrintAsJSON(*ui_, models::Encode(models::Groups{*groups}));
      return {};
    }
    PrintGroupTable(*ui_, *groups, kGroupLabel);
    return {};
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentGroups(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentGroups>();
}

}  // namespace qst::commands
