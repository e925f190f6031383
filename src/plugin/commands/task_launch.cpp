/*
 * Runs the launch that task commands share. It looks up the deployment named by the first argument
 * and sends the request. It then either prints the TaskWrapper as JSON, or prints the message and
 * task table followed by a follow-up hint or a wait.
 */
#include "plugin/commands/task_launch.hpp"

#include <string>

#include "kit/terminal/ui.hpp"
#include "plugin/commands/task_tracking.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

kit::Status StartDeploymentTask(CommandContext& context, const kit::cli::Invocation& invocation,
                                std::string_view launchMessage, const TaskRequest& request) {
  KIT_TRY_ASSIGN(const auto target, LookupDeployment(context, invocation.Arg(0)));
  // A failed request is returned before anything is printed.
  KIT_TRY_ASSIGN(const auto started, request(target));
  kit::terminal::UI& ui = context.ui;
  // --json ends here, so --nowait makes no difference under it.
  if (invocation.Bool("json")) {
    PrintAsJSON(ui, models::Encode(started));
    return {};
  }
  ui.Say(launchMessage);
  ui.Say("");
  // An empty location, so the table has no Location row.
  PrintTask(ui, "", started.Task);
  if (invocation.Bool("nowait")) {
    ui.Say("");
    ui.Say("To monitor the progress of this task run:");
    ui.Say("norvalecloud qst task-show " + started.Task.ID);
    return {};
  }
  // "OK" appears only after WaitTask succeeds; a wait error is returned without it.
  KIT_TRY(WaitTask(started.Task, context.plugin, ui));
  ui.Ok();
  return {};
}

}  // namespace qst::commands
