// deployment-tasks-list: list tasks related to a specified deployment.
#include <algorithm>
#include <string>
#include <utility>

#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/service_clients.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
  KIT_TRY_ASSIGN(const auto target, LookupDeployment(context, invocation.Arg(0)));
  KIT_TRY_ASSIGN(auto tasks, target.client.Tasks(target.resource.CRN));
  std::sort(tasks.begin(), tasks.end(), models::TaskByDateDescending{});
  if (invocation.Bool("json")) {
    PrintAsJSON(context.ui, models::Encode(models::Tasks{std::move(tasks)}));
    return {};
  }
  auto table = context.ui.Table({"ID", "Description", "Status", "Progress", "Created"});
  for (const auto& task : tasks) {
    table->Add({task.ID, task.Description, task.Status, std::to_string(task.ProgressPercent),
                task.CreatedAt.Format()});
  }
  table->Print();
  return {};
}

}  // namespace

Command NewDeploymentTasksList(const CommandDefaults& /*defaults*/) {
  return {.metadata = {.Name = "deployment-tasks-list",
                       .ShortName = "tasks",
                       .Description = "List tasks related to a specified deployment",
                       .Usage = "norvalecloud qst deployment-tasks-list <deploymentid>",
                       .Flags = {flags::Json()}},
          .run = run};
}

}  // namespace qst::commands
