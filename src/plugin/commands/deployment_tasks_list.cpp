// deployment-tasks-list: list tasks related to a specified deployment.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/commands/task_tracking.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

class DeploymentTasksList : public DeploymentCommand {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-tasks-list",
        .ShortName = "tasks",
        .Description = "List tasks related to a specified deployment",
        .Usage = "norvalecloud qst deployment-tasks-list <deploymentid>",
        .Flags = {flags::Json()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
    const bool json = invocation.Bool("json");
    auto target = LookupDeployment(*invClient_, *plugin_, invocation.Arg(0));
    if (!target) return kit::Fail(target.error());
    auto tasks = target->client.Tasks(target->resource.CRN);
    if (!tasks) return kit::Fail(tasks.error());
    std::sort(tasks->begin(), tasks->end(), models::TaskByDateDescending{});
    if (json) {
      PrintAsJSON(*ui_, models::Encode(models::Tasks{std::move(*tasks)}));
      return {};
    }
    auto table = ui_->Table({"ID", "Description", "Status", "Progress", "Created"});
    for (const auto& task : *tasks) {
      table->Add({task.ID, task.Description, task.Status, std::to_string(task.ProgressPercent),
                  FormatTaskTime(task.CreatedAt)});
    }
    table->Print();
    return {};
  }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentTasksList(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentTasksList>();
}

}  // namespace qst::commands
