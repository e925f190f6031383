// deployment-whitelist-list: list the IP address whitelist of the specified deployment.
#include <utility>

#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/record_display.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

void printJSON(kit::terminal::UI& ui, const models::List<models::WhitelistIPAddress>& addresses) {
  // Encodes the list inside WhitelistIPAddressListWrapper rather than as a bare array.
  PrintAsJSON(ui, models::Encode(models::WhitelistIPAddressListWrapper{addresses}));
}

// Rows keep the order the client returned; no sort is done here, unlike the backups and tasks
// listings.
void printTable(kit::terminal::UI& ui, const models::List<models::WhitelistIPAddress>& addresses) {
  auto table = ui.Table({"Address", "Description"});
  // An entry sent without one of its members shows an empty cell there.
  for (const auto& entry : addresses) {
    table->Add({entry.Address.value_or(""), entry.Description.value_or("")});
  }
  table->Print();
}

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
  // Exactly one positional argument. The fetch is the client's WhitelistedIPAddresses member
  // function, which ShowDeploymentRecord calls for the deployment it finds.
  return ShowDeploymentRecord(context, invocation, &api::QuillstoneClient::WhitelistedIPAddresses,
                              printJSON, printTable);
}

}  // namespace

Command NewDeploymentWhitelistList(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployment-whitelist-list",
      .ShortName = "wl-ls",
      .Description = "List the IP address whitelist of the specified deployment",
      .Usage = "norvalecloud qst deployment-whitelist-list <deployableid>",
      .Flags = {flags::Json()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
