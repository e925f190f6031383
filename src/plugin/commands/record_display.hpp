// What the commands that show records share: the choice between the JSON form
// and the table, and, for a record of one deployment, the lookup and the
// request before it.
#pragma once

#include <type_traits>

#include "kit/cli/invocation.hpp"
#include "kit/core/result.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/commands/service_clients.hpp"
#include "plugin/core/command_context.hpp"
#include "plugin/core/failure.hpp"

namespace qst::commands {

// Prints the record with `printJSON` under --json, else with `printTable`;
// each is called as print(ui, record).
template <typename Record, typename PrintJSON, typename PrintTable>
void ShowRecord(kit::terminal::UI& ui, const kit::cli::Invocation& invocation, Record& record,
                const PrintJSON& printJSON, const PrintTable& printTable) {
  if (invocation.Bool("json")) {
    printJSON(ui, record);
  } else {
    printTable(ui, record);
  }
}

// Sends a request about the deployment: a member of the data-service client
// (such as &api::QuillstoneClient::DeploymentGroups) is called with the
// deployment's CRN, any other function with the whole target.
template <typename Request>
auto RequestRecord(const DeploymentTarget& target, const Request& request) {
  if constexpr (std::is_member_function_pointer_v<Request>) {
    return (target.client.*request)(target.resource.CRN);
  } else {
    return request(target);
  }
}

// Looks up the deployment that the first positional argument names, sends
// `request` (as RequestRecord does) and shows its record as ShowRecord does.
// A failed lookup is returned as it came; a failed request is shown in the
// "printed" style.
template <typename Request, typename PrintJSON, typename PrintTable>
kit::Status ShowDeploymentRecord(CommandContext& context, const kit::cli::Invocation& invocation,
                                 const Request& request, const PrintJSON& printJSON,
                                 const PrintTable& printTable) {
  KIT_TRY_ASSIGN(const auto target, LookupDeployment(context, invocation.Arg(0)));
  auto record = RequestRecord(target, request);
  if (!record) return ReportPrinted(context.ui, record.error());
  ShowRecord(context.ui, invocation, *record, printJSON, printTable);
  return {};
}

}  // namespace qst::commands
