// deployables-groups-show: show default deployable group settings for a specified database type.
#include <utility>

#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/group_table.hpp"
#include "plugin/commands/record_display.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/failure.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

// The bare list is wrapped in models::Groups before encoding, so the JSON is that wrapper's
// encoding rather than the list alone.
void printJSON(kit::terminal::UI& ui, const models::List<models::Group>& groups) {
  PrintAsJSON(ui, models::Encode(models::Groups{groups}));
}

void printTable(kit::terminal::UI& ui, const models::List<models::Group>& groups) {
  // The table is labelled with kDefaultsGroupLabel because these are the type's default settings,
  // not a deployment's groups.
  PrintGroupTable(ui, groups, kDefaultsGroupLabel);
  ui.Ok();
}

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  // The single argument is the database type, used as the {type} path segment of
  // /deployables/{type}/groups.
  KIT_TRY(RequireExactly(invocation, 1, usage::kNeedDatabaseType));
  // A regional client is enough here, since no deployment CRN is involved.
  KIT_TRY_ASSIGN(const auto client, ClientForRegion(context.plugin));
  auto groups = client.DeployablesGroups(invocation.Arg(0));
  // A failed lookup is not passed through KIT_TRY_ASSIGN: it is reported, a Failed line with empty
  // text follows, and the status ReportPrinted gives back is what run returns.
  if (!groups) {
    auto reported = ReportPrinted(context.ui, groups.error());
    context.ui.Failed("");
    return reported;
  }
  ShowRecord(context.ui, invocation, *groups, printJSON, printTable);
  return {};
}

}  // namespace

Command NewDeployablesGroupsShow(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployables-groups-show",
      .ShortName = "",
      .Description = "Show default deployable group settings for a specified database type",
      .Usage = "norvalecloud qst deployables-groups-show <deployabletype>",
      .Flags = {flags::Json()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
