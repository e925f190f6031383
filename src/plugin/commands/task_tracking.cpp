#include "plugin/commands/task_tracking.hpp"

#include <string>
#include <vector>

#include "kit/context/plugin_context.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

constexpr std::string_view kCompleted = "completed";
constexpr std::string_view kFailed = "failed";

}  // namespace

std::string FormatTaskTime(const models::Timestamp& time) {
  return time.Format();
}

void printTask(kit::terminal::UI& ui, std::string_view location, const models::Task& task) {
  auto table = ui.Table({"Key", "Value"});
  table->Add({"ID", task.ID});
  table->Add({"Deployment ID", task.DeploymentID});
  table->Add({"Description", task.Description});
  table->Add({"Created At", FormatTaskTime(task.CreatedAt)});
  table->Add({"Status", task.Status});
  table->Add({"Progress Percentage", std::to_string(task.ProgressPercent)});
  if (!location.empty()) table->Add({"Location", std::string(location)});
  table->Print();
}

void printTaskDiff(kit::terminal::UI& ui, std::string_view location, const models::Task& current,
                   const models::Task& previous) {
  std::vector<std::vector<std::string>> rows;
  if (current.Status != previous.Status) rows.push_back({"Status", current.Status});
  if (current.ProgressPercent != previous.ProgressPercent) {
    rows.push_back({"Progress Percentage", std::to_string(current.ProgressPercent)});
  }
  if (!location.empty()) rows.push_back({"Location", std::string(location)});
  if (rows.empty()) return;
  auto table = ui.Table({"", ""});
  for (auto& row : rows) table->Add(std::move(row));
  table->Print();
}

kit::Status WaitTask(const models::Task& task, kit::PluginContext& context, kit::terminal::UI& ui,
                     std::chrono::milliseconds interval) {
  auto client = ClientForCRN(context, task.ID, /*followRedirects=*/false);
  if (!client) return kit::Fail(client.error());
  models::Task previous = task;
  while (true) {
    context.Env().sleep(interval);
    auto lookup = client->Task(task.ID);
    if (!lookup) return kit::Fail(lookup.error());
    const models::Task& current = lookup->Task.Task;
    if (current.Status == kFailed) {
      ui.Say("");
      printTask(ui, lookup->Location, current);
      return kit::Fail(std::string(kTaskFailed));
    }
    printTaskDiff(ui, lookup->Location, current, previous);
    // A task the service reports as completed is done, whatever its progress.
    if (current.ProgressPercent == 100 || current.Status == kCompleted) return {};
    previous = current;
  }
}

kit::Status RunTaskLaunchSequence(kit::terminal::UI& ui, kit::PluginContext& context,
                                  const models::TaskWrapper& started,
                                  std::string_view launchMessage, bool json, bool nowait) {
  if (json) {
    PrintAsJSON(ui, models::Encode(started));
    return {};
  }
  ui.Say(launchMessage);
  ui.Say("");
  printTask(ui, "", started.Task);
  if (nowait) {
    ui.Say("");
    ui.Say("To monitor the progress of this task run:");
    ui.Say("norvalecloud qst task-show " + started.Task.ID);
    return {};
  }
  KIT_TRY(WaitTask(started.Task, context, ui));
  ui.Ok();
  return {};
}

}  // namespace qst::commands
