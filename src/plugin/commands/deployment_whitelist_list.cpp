// deployment-whitelist-list: list the IP address whitelist of the specified deployment.
#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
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
  auto addresses = target.client.WhitelistedIPAddresses(target.resource.CRN);
  if (!addresses) return FailPrinted(addresses.error());
  if (invocation.Bool("json")) {
    PrintAsJSON(context.ui, models::Encode(models::WhitelistIPAddressListWrapper{*addresses}));
    return {};
  }
  auto table = context.ui.Table({"Address", "Description"});
  // An entry sent without one of its members shows an empty cell there.
  for (const auto& entry : *addresses) {
    table->Add({entry.Address.value_or(""), entry.Description.value_or("")});
  }
  table->Print();
  return {};
}

}  // namespace

Command NewDeploymentWhitelistList(const CommandDefaults& /*defaults*/) {
  return {.metadata = {.Name = "deployment-whitelist-list",
                       .ShortName = "wl-ls",
                       .Description = "List the IP address whitelist of the specified deployment",
                       .Usage = "norvalecloud qst deployment-whitelist-list <deployableid>",
                       .Flags = {flags::Json()}},
          .run = run};
}

}  // namespace qst::commands
