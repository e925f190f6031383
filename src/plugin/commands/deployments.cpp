// deployments: list all deployments.
#include <cstddef>
#include <memory>
#include <string>

#include "kit/core/heap.hpp"
#include "kit/terminal/color.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/core/command.hpp"
#include "plugin/models/resources_page.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

class Deployments : public DeploymentCommand {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployments",
        .ShortName = "ls",
        .Description = "List all deployments",
        .Usage = "norvalecloud qst deployments",
        .Flags = {flags::Json(), flags::AllDeployments()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    // Extra positional arguments are ignored.
    const bool json = invocation.Bool("json");
    const bool all = invocation.Bool("all");
    if (!json) {
      using kit::terminal::ColorizeBold;
      using kit::terminal::EntityNameColor;
      ui_->Say("Retrieving all instances of all services in resource group " +
               ColorizeBold(plugin_->CurrentResourceGroup().Name, EntityNameColor) +
               " and all locations under " +
               ColorizeBold(plugin_->CurrentAccount().Name, EntityNameColor) + " as " +
               ColorizeBold(plugin_->UserEmail(), EntityNameColor) + "...");
    }
    // A resource group can hold thousands of deployments: pages, records and
    // the output take tens of megabytes.
    kit::PrepareHeap(std::size_t{32} << 20);
    auto resources = invClient_->GetAllQDSResources();
    if (!resources) return kit::Fail(resources.error());
    if (json) {
      // No instances at all is written as null.
      PrintAsJSONArray(*ui_, resources->size(), [&](std::string& text, std::size_t i) {
        models::AppendResourceJSON(text, (*resources)[i], 1, 1);
      });
      return {};
    }
    ui_->Ok();
    if (all) {
      auto table = ui_->Table({"Name", "CRN"});
      for (const auto& resource : *resources) table->Add({resource.Name, resource.CRN});
      table->Print();
    } else {
      auto table = ui_->Table({"Name", "Location", "State"});
      for (const auto& resource : *resources) {
        table->Add({resource.Name, resource.RegionID, resource.State});
      }
      table->Print();
    }
    return {};
  }
};

}  // namespace

std::unique_ptr<Command> NewDeployments(const CommandDefaults& /*defaults*/) {
  return std::make_unique<Deployments>();
}

}  // namespace qst::commands
