// deployment-groups: show group information for a specified deployment.
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/group_table.hpp"
#include "plugin/commands/service_clients.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/failure.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
  KIT_TRY_ASSIGN(const auto target, LookupDeployment(context, invocation.Arg(0)));
  auto groups = target.client.DeploymentGroups(target.resource.CRN);
  if (!groups) return FailPrinted(groups.error());
  if (invocation.Bool("json")) {
    PrintAsJSON(context.ui, models::Encode(models::Groups{*groups}));
  } else {
    PrintGroupTable(context.ui, *groups, kGroupLabel);
  }
  return {};
}

}  // namespace

Command NewDeploymentGroups(const CommandDefaults& /*defaults*/) {
  return {.metadata = {.Name = "deployment-groups",
                       .ShortName = "groups",
                       .Description = "Show group information for a specified deployment",
                       .Usage = "norvalecloud qst deployment-groups <deploymentid>",
                       .Flags = {flags::Json()}},
          .run = run};
}

}  // namespace qst::commands
