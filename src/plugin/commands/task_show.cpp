// task-show: show information about a specified task (and wait on it if running).
#include <string>
#include <utility>

#include "kit/terminal/color.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/service_clients.hpp"
#include "plugin/commands/task_tracking.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

// Needs exactly one task ID. The lookup goes through a client that does not follow redirects, so a
// moved task comes back with a Location instead of being followed.
kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  KIT_TRY(RequireOneId(invocation, usage::kTaskIdRequired));
  const std::string taskID = invocation.Arg(0);
  const bool json = invocation.Bool("json");
  kit::terminal::UI& ui = context.ui;
  // Skipped under --json so that the output is only the JSON.
  if (!json) {
    ui.Say("Retrieving task " +
           kit::terminal::ColorizeBold(taskID, kit::terminal::EntityNameColor) + "...");
  }
  KIT_TRY_ASSIGN(const auto client,
                 ClientForCRN(context.plugin, taskID, /*followRedirects=*/false));
  KIT_TRY_ASSIGN(const auto lookup, client.Task(taskID));
  if (json) {
    // Under --json the wrapper is printed as it came, even when it holds no task.
    PrintAsJSON(ui, models::Encode(lookup.Task));
    return {};
  }
  const models::Task& task = lookup.Task.Task;
  // Nothing to show or to follow.
  if (HoldsNoTask(task)) return kit::Fail(std::string(kNoTaskInAnswer));
  ui.Ok();
  // A redirected task is shown with where it went, never waited for.
  PrintTask(ui, lookup.Location, task);
  // A task ends here when its status is already "completed" or "failed", or when --nowait is
  // given. For example, a "running" task with no location and no --nowait goes on to WaitTask.
  if (!lookup.Location.empty() || invocation.Bool("nowait") || task.Status == "completed" ||
      task.Status == "failed") {
    return {};
  }
  return WaitTask(task, context.plugin, ui);
}

}  // namespace

Command NewTaskShow(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "task-show",
      .ShortName = "task",
      .Description = "Show information about a specified task (and wait on it if running)",
      .Usage = "norvalecloud qst task <taskid>",
      .Flags = {flags::Json(), flags::Nowait()},
  };
  // run is the handler of the command; the defaults are not used.
  return {std::move(metadata), run};
}

}  // namespace qst::commands
