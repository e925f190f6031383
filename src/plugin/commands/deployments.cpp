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
    // A resource group can hold tens of thousands of deployments. Each page is
    // taken apart as it arrives, so only the rows (or the held JSON text) grow.
    kit::PrepareHeap(std::size_t{8} << 20);
    if (json) {
      HeldJSONArray array;
      KIT_TRY(invClient_->EachQDSResourcesPage(
          models::ResourceMembers::All, [&](models::List<models::Resource>& page) {
            for (const auto& resource : page)
              models::AppendResourceJSON(array.Next(), resource, 1, 1);
          }));
      return array.Print(*ui_);
    }
    // Rows wait in the table until the whole listing has arrived: a failure on
    // a later page prints no table at all.
    auto table = all ? ui_->Table({"Name", "CRN"}) : ui_->Table({"Name", "Location", "State"});
    KIT_TRY(invClient_->EachQDSResourcesPage(
        models::ResourceMembers::Listed, [&](models::List<models::Resource>& page) {
          for (auto& resource : page) {
            if (all) {
              table->Add({std::move(resource.Name), std::move(resource.CRN)});
            } else {
              table->Add({std::move(resource.Name), std::move(resource.RegionID),
                          std::move(resource.State)});
            }
          }
        }));
    ui_->Ok();
    table->Print();
    return {};
  }
};

}  // namespace

std::unique_ptr<Command> NewDeployments(const CommandDefaults& /*defaults*/) {
  return std::make_unique<Deployments>();
}

}  // namespace qst::commands
