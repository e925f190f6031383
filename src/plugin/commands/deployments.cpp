// deployments: list all deployments.
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kit/core/heap.hpp"
#include "kit/terminal/color.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/api/inventory.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/command_context.hpp"
#include "plugin/models/resources_page.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

void sayRetrieving(CommandContext& context) {
  using kit::terminal::ColorizeBold;
  using kit::terminal::EntityNameColor;
  const kit::PluginContext& plugin = context.plugin;
  context.ui.Say("Retrieving all instances of all services in resource group " +
                 ColorizeBold(plugin.CurrentResourceGroup().Name, EntityNameColor) +
                 " and all locations under " +
                 ColorizeBold(plugin.CurrentAccount().Name, EntityNameColor) + " as " +
                 ColorizeBold(plugin.UserEmail(), EntityNameColor) + "...");
}

kit::Status printJSON(CommandContext& context) {
  HeldJSONArray array;
  KIT_TRY(context.Inventory().EachQDSResourcesPage([&](std::span<const models::ResourceView> page) {
    for (const auto& resource : page) models::AppendListedResourceJSON(array.Next(), resource);
  }));
  return array.Print(context.ui);
}

kit::Status printTable(CommandContext& context, bool all) {
  // Rows wait in the table until the whole listing has arrived: a failure on
  // a later page prints no table at all.
  auto table =
      all ? context.ui.Table({"Name", "CRN"}) : context.ui.Table({"Name", "Location", "State"});
  KIT_TRY(context.Inventory().EachQDSResourcesPage([&](std::span<const models::ResourceView> page) {
    for (const auto& resource : page) {
      std::vector<std::string> row;
      row.reserve(3);
      row.emplace_back(resource.Name);
      if (all) {
        row.emplace_back(resource.CRN);
      } else {
        row.emplace_back(resource.RegionID);
        row.emplace_back(resource.State);
      }
      table->Add(std::move(row));
    }
  }));
  context.ui.Ok();
  table->Print();
  return {};
}

// Extra positional arguments are ignored.
kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  const bool json = invocation.Bool("json");
  if (!json) sayRetrieving(context);
  // A resource group can hold tens of thousands of deployments. Each page is
  // taken apart as it arrives, so only the rows (or the held JSON text) grow.
  kit::PrepareHeap(std::size_t{8} << 20);
  return json ? printJSON(context) : printTable(context, invocation.Bool("all"));
}

}  // namespace

Command NewDeployments(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployments",
      .ShortName = "ls",
      .Description = "List all deployments",
      .Usage = "norvalecloud qst deployments",
      .Flags = {flags::Json(), flags::AllDeployments()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
