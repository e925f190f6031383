// deployment-about: show details about a specified deployment.
#include <string>
#include <utility>

#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/record_display.hpp"
#include "plugin/commands/value_text.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

// The deployment as the data service and the inventory describe it.
struct About {
  // The data service's record, fetched with the resource's CRN as the deployment ID.
  models::DeploymentWrapper wrapper;
  // A copy of the target's inventory resource, so About owns both records once fetch returns.
  models::Resource resource;
};

// Only one request is made here: the resource comes from the target already given, and a failed
// Deployment call propagates through KIT_TRY_ASSIGN with no About built.
kit::Result<About> fetch(const DeploymentTarget& target) {
  KIT_TRY_ASSIGN(auto wrapper, target.client.Deployment(target.resource.CRN));
  return About{std::move(wrapper), target.resource};
}

// --all adds the inventory's resource to the data service's record.
void printJSON(kit::terminal::UI& ui, const About& about, bool all) {
  if (!all) {
    PrintAsJSON(ui, models::Encode(about.wrapper));
    return;
  }
  // With --all the output is a new object with a "deployment" member holding the inner record,
  // encoded outside its wrapper, and a "resource" member.
  kit::json::Value both = kit::json::Value::object();
  both["deployment"] = models::Encode(about.wrapper.Deployment);
  both["resource"] = models::Encode(about.resource);
  PrintAsJSON(ui, both);
}

void printTable(kit::terminal::UI& ui, const About& about, bool all) {
  const models::Deployment& deployment = about.wrapper.Deployment;
  const models::Resource& resource = about.resource;
  // The first column names a section only on its first row, and the rows of empty cells separate
  // the sections.
  auto table = ui.Table({"", "Field", "Value"});
  table->Add({"Detail", "Id", deployment.ID});
  table->Add({"", "Name", deployment.Name});
  table->Add({"", "Type", deployment.Type});
  table->Add({"", "Version", deployment.Version});
  // The platform options go through DefaultText instead of being placed in the cell directly.
  table->Add({"", "Options", DefaultText(deployment.PlatformOptions)});
  table->Add({"", "Admin", deployment.AdminUsername});
  table->Add({"", "", ""});
  table->Add({"Resource", "Name", resource.Name});
  table->Add({"", "ID", resource.ID});
  table->Add({"", "GUID", resource.GUID});
  table->Add({"", "Region ID", resource.RegionID});
  table->Add({"", "Resource Plan ID", resource.ResourcePlanID});
  table->Add({"", "State", resource.State});
  table->Add({"", "Type", resource.Type});
  table->Add({"", "Last Operation Status", resource.LastOperation.State});
  table->Add({"", "Last Operation Message", resource.LastOperation.Description});
  table->Add({"", "Last Operation Updated", resource.LastOperation.UpdatedAt});
  // The More section is added only with --all, after another separator row.
  if (all) {
    table->Add({"", "", ""});
    table->Add({"More", "CRN", resource.CRN});
    table->Add({"", "Account ID", resource.AccountID});
    table->Add({"", "Resource Group ID", resource.ResourceGroupID});
    table->Add({"", "Resource Plan ID", resource.ResourcePlanID});
    // CreateTime is turned into text with std::to_string, while the other time fields are placed
    // as they are.
    table->Add({"", "Create Time", std::to_string(resource.CreateTime)});
    table->Add({"", "Created At", resource.CreatedAt});
    table->Add({"", "Updated At", resource.UpdatedAt});
    table->Add({"", "Deleted At", resource.DeletedAt});
    table->Add({"", "Dashboard URL", resource.DashboardURL});
    table->Add({"", "Resource Aliases URL", resource.ResourceAliasesURL});
    table->Add({"", "Resource Bindings URL", resource.ResourceBindingsURL});
    table->Add({"", "Resource Keys URL", resource.ResourceKeysURL});
  }
  table->Print();
}

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  // The single argument is the deployment ID; both printer lambdas capture all by reference, so
  // --all changes the JSON and the table output alike.
  KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
  const bool all = invocation.Bool("all");
  // ShowDeploymentRecord is handed fetch and the two printers, and its status is returned
  // unchanged.
  return ShowDeploymentRecord(
      context, invocation, fetch, [&](auto& ui, auto& about) { printJSON(ui, about, all); },
      [&](auto& ui, auto& about) { printTable(ui, about, all); });
}

}  // namespace

// The ShortName "about" gives this command a short alias, unlike the other commands shown, whose
// ShortName is empty.
Command NewDeploymentAbout(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployment-about",
      .ShortName = "about",
      .Description = "Show details about a specified deployment",
      .Usage = "norvalecloud qst deployment-about <deploymentid>",
      .Flags = {flags::Json(), flags::AllAbout()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
