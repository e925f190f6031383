// deployment-tasks-list: list tasks related to a specified deployment.
#include <algorithm>
#include <string>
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

// Moves the list into the Tasks wrapper, so the caller's tasks must not be read after this printer
// runs.
void printJSON(kit::terminal::UI& ui, models::List<models::Task>& tasks) {
  PrintAsJSON(ui, models::Encode(models::Tasks{std::move(tasks)}));
}

void printTable(kit::terminal::UI& ui, const models::List<models::Task>& tasks) {
  auto table = ui.Table({"ID", "Description", "Status", "Progress", "Created"});
  for (const auto& task : tasks) {
    // ProgressPercent goes through std::to_string, so it shows as a bare number, for example 40,
    // without a percent sign.
    table->Add({task.ID, task.Description, task.Status, std::to_string(task.ProgressPercent),
                task.CreatedAt.Format()});
  }
  table->Print();
}

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
  // Unlike the other listing commands, this one fetches and sorts the records itself and then
  // hands them to ShowRecord.
  KIT_TRY_ASSIGN(const auto target, LookupDeployment(context, invocation.Arg(0)));
  KIT_TRY_ASSIGN(auto tasks, target.client.Tasks(target.resource.CRN));
  // Newest first, as in the backups listing. std::sort is not stable, so tasks with equal dates
  // have no fixed order.
  std::sort(tasks.begin(), tasks.end(), models::TaskByDateDescending{});
  ShowRecord(context.ui, invocation, tasks, printJSON, printTable);
  return {};
}

}  // namespace

Command NewDeploymentTasksList(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployment-tasks-list",
      .ShortName = "tasks",
      .Description = "List tasks related to a specified deployment",
      .Usage = "norvalecloud qst deployment-tasks-list <deploymentid>",
      .Flags = {flags::Json()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
