// deployment-whitelist-list: list the IP address whitelist of the specified deployment.
#include <memory>

#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

class DeploymentWhitelistList : public DeploymentCommand {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-whitelist-list",
        .ShortName = "wl-ls",
        .Description = "List the IP address whitelist of the specified deployment",
        .Usage = "norvalecloud qst deployment-whitelist-list <deployableid>",
        .Flags = {flags::Json()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
    const bool json = invocation.Bool("json");
    auto target = LookupDeployment(*invClient_, *plugin_, invocation.Arg(0));
    if (!target) return kit::Fail(target.error());
    auto addresses = target->client.WhitelistedIPAddresses(target->resource.CRN);
    if (!addresses) return FailPrinted(addresses.error());
    if (json) {
      PrintAsJSON(*ui_, models::Encode(models::WhitelistIPAddressListWrapper{*addresses}));
      return {};
    }
    auto table = ui_->Table({"Address", "Description"});
    // An entry sent without one of its members shows an empty cell there.
    for (const auto& entry : *addresses) {
      table->Add({entry.Address.value_or(""), entry.Description.value_or("")});
    }
    table->Print();
    return {};
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentWhitelistList(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentWhitelistList>();
}

}  // namespace qst::commands
