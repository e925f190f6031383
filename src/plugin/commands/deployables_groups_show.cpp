// deployables-groups-show: show default deployable group settings for a specified database type.
#include "kit/terminal/ui.hpp"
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
  KIT_TRY(RequireExactly(invocation, 1, usage::kNeedDatabaseType));
  KIT_TRY_ASSIGN(const auto client, ClientForRegion(context.plugin));
  auto groups = client.DeployablesGroups(invocation.Arg(0));
  if (!groups) return FailPrintedThenFailed(groups.error());
  if (invocation.Bool("json")) {
    PrintAsJSON(context.ui, models::Encode(models::Groups{*groups}));
    return {};
  }
  PrintGroupTable(context.ui, *groups, kDefaultsGroupLabel);
  context.ui.Ok();
  return {};
}

}  // namespace

Command NewDeployablesGroupsShow(const CommandDefaults& /*defaults*/) {
  return {.metadata = {.Name = "deployables-groups-show",
                       .Description =
                           "Show default deployable group settings for a specified database type",
                       .Usage = "norvalecloud qst deployables-groups-show <deployabletype>",
                       .Flags = {flags::Json()}},
          .run = run};
}

}  // namespace qst::commands
