// deployables-show: list all deployable versions of databases on platform.
#include <utility>

#include "kit/terminal/color.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/record_display.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

// Yellow, for the title line of each database type.
constexpr kit::terminal::Color kTitleColor = 33;

// Without a filter every version; --stable keeps all but "deprecated" ones,
// --preferred the preferred one; with both, either suffices.
bool selected(const models::Version& version, bool stable, bool preferred) {
  if (!stable && !preferred) return true;
  // With both filters, a version whose Status is "deprecated" but whose IsPreferred is true is
  // still listed, because the preferred test alone passes.
  return (stable && version.Status != "deprecated") || (preferred && version.IsPreferred);
}

// JSON output ignores --stable and --preferred and encodes the full list, wrapped in
// models::Deployables.
void printJSON(kit::terminal::UI& ui, const models::List<models::Deployable>& deployables) {
  PrintAsJSON(ui, models::Encode(models::Deployables{deployables}));
}

void printTable(kit::terminal::UI& ui, const models::List<models::Deployable>& deployables,
                bool stable, bool preferred) {
  // Each database type gets its own title and table, even when the filters leave that table with
  // no rows.
  for (const auto& deployable : deployables) {
    ui.Say(kit::terminal::ColorizeBold("Database Type:  " + deployable.Type, kTitleColor));
    auto table = ui.Table({"Version", "Status", "Preferred"});
    for (const auto& version : deployable.Versions) {
      if (!selected(version, stable, preferred)) continue;
      table->Add({version.Version, version.Status, version.IsPreferred ? "true" : "false"});
    }
    table->Print();
    // An empty line separates one type's table from the next title.
    ui.Say("");
  }
}

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  // Any positional argument is rejected before the client is built.
  KIT_TRY(RequireExactly(invocation, 0, usage::kDeployablesShowTakesNoArguments));
  KIT_TRY_ASSIGN(const auto client, ClientForRegion(context.plugin));
  KIT_TRY_ASSIGN(const auto deployables, client.Deployables());
  // The filters are read only after the fetch; they affect nothing but the table view.
  const bool stable = invocation.Bool("stable");
  const bool preferred = invocation.Bool("preferred");
  // The lambda gives printTable the same two-argument shape as printJSON, capturing the filters by
  // reference; they remain valid because ShowRecord returns before run does.
  ShowRecord(context.ui, invocation, deployables, printJSON,
             [&](auto& ui, auto& list) { printTable(ui, list, stable, preferred); });
  return {};
}

}  // namespace

// Besides --json, the --stable and --preferred flags feed the table filter in selected.
Command NewDeployablesShow(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployables-show",
      .ShortName = "",
      .Description = "List all deployable versions of databases on platform",
      .Usage = "norvalecloud qst deployables-show",
      .Flags = {flags::Json(), flags::Stable(), flags::Preferred()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
