// task-show: show information about a specified task (and wait on it if running).
#include <memory>

#include "kit/terminal/color.hpp"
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

class TaskShow : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "task-show",
        .ShortName = "task",
        .Description = "Show information about a specified task (and wait on it if running)",
        .Usage = "norvalecloud qst task <taskid>",
        .Flags = {flags::Json(), flags::Nowait()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireOneId(invocation, usage::kTaskIdRequired));
    const std::string taskID = invocation.Arg(0);
    const bool json = invocation.Bool("json");
    const bool nowait = invocation.Bool("nowait");
    if (!json) {
      ui_->Say("Retrieving task " +
               kit::terminal::ColorizeBold(taskID, kit::terminal::EntityNameColor) + "...");
    }
    auto client = ClientForCRN(*plugin_, taskID, /*followRedirects=*/false);
    if (!client) return kit::Fail(client.error());
    auto lookup = client->Task(taskID);
    if (!lookup) return kit::Fail(lookup.error());
    if (json) {
      PrintAsJSON(*ui_, models::Encode(lookup->Task));
      return {};
    }
    const models::Task& task = lookup->Task.Task;
    // Nothing to show or to follow.
    if (HoldsNoTask(task)) return kit::Fail(std::string(kNoTaskInAnswer));
    ui_->Ok();
    // A redirected task is shown with where it went, never waited for.
    if (!lookup->Location.empty()) {
      printTask(*ui_, lookup->Location, task);
      return {};
    }
    printTask(*ui_, "", task);
    if (nowait || task.Status == "completed" || task.Status == "failed") return {};
    return WaitTask(task, *plugin_, *ui_);
  }
};

}  // namespace

std::unique_ptr<Command> NewTaskShow(const CommandDefaults& /*defaults*/) {
  return std::make_unique<TaskShow>();
}

}  // namespace qst::commands
