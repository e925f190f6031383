// deployment-groups: show group information for a specified deployment.
#include <utility>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/group_table.hpp"
#include "plugin/commands/record_display.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

// Encodes the list inside a models::Groups wrapper rather than as a bare array.
void printJSON(kit::terminal::UI& ui, const models::List<models::Group>& groups) {
  PrintAsJSON(ui, models::Encode(models::Groups{groups}));
}

void printTable(kit::terminal::UI& ui, const models::List<models::Group>& groups) {
  // Every group is printed as its own head table and allocation blocks, with kGroupLabel on the
  // first row of each.
  PrintGroupTable(ui, groups, kGroupLabel);
}

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
  // Exactly one positional argument. ShowDeploymentRecord receives the client member function to
  // fetch with and both printers; --json is the command's only flag.
  return ShowDeploymentRecord(context, invocation, &api::QuillstoneClient::DeploymentGroups,
                              printJSON, printTable);
}

}  // namespace

Command NewDeploymentGroups(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployment-groups",
      .ShortName = "groups",
      .Description = "Show group information for a specified deployment",
      .Usage = "norvalecloud qst deployment-groups <deploymentid>",
      .Flags = {flags::Json()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
