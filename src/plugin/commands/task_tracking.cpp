#include "plugin/commands/task_tracking.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kit/context/plugin_context.hpp"
#include "kit/core/environment.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/core/wait_timeout.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

constexpr std::string_view kCompleted = "completed";
constexpr std::string_view kFailed = "failed";

// The pauses before the retries of a poll that failed for a passing reason:
// growing, 47 seconds in all, so that a service restart or a short outage
// does not end the wait but a service that stays down does within a minute.
constexpr std::array<std::chrono::seconds, 6> kRetryPauses = {
    std::chrono::seconds(1), std::chrono::seconds(2),  std::chrono::seconds(4),
    std::chrono::seconds(8), std::chrono::seconds(12), std::chrono::seconds(20)};

// A failure that says nothing about the task: the service could not be
// reached or answered in time, or a gateway in front of it could not.
bool isPassingFailure(const kit::Error& error) {
  if (error.kind == kit::Error::Kind::Transport) return true;
  return error.kind == kit::Error::Kind::Http &&
         (error.status == 502 || error.status == 503 || error.status == 504);
}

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

std::string FollowUpNotice(std::string_view taskID) {
  return "The task may still be running. To follow it, run: norvalecloud qst task-show " +
         std::string(taskID);
}

bool HoldsNoTask(const models::Task& task) {
  return task.ID.empty() && task.Status.empty();
}

kit::Status WaitTask(const models::Task& task, kit::PluginContext& context, kit::terminal::UI& ui,
                     std::chrono::milliseconds interval) {
  using std::chrono::milliseconds;
  kit::Environment& env = context.Env();
  auto bound = WaitTimeout(env);
  if (!bound) return kit::Fail(bound.error());
  auto client = ClientForCRN(context, task.ID, /*followRedirects=*/false);
  if (!client) return kit::Fail(client.error());

  const std::string followUp = FollowUpNotice(task.ID);
  const kit::InterruptNotice onInterrupt(env, followUp, kInterruptedStatus);
  auto unfinished = [&](kit::Error error) {
    error.note = followUp;
    return kit::Fail(std::move(error));
  };
  std::optional<std::chrono::system_clock::time_point> deadline;
  if (*bound) deadline = env.now() + **bound;
  // Sleeps `pause`, cut short by the deadline; false once the deadline is reached.
  auto pauseFor = [&](milliseconds pause) {
    if (deadline) {
      const auto left = std::chrono::duration_cast<milliseconds>(*deadline - env.now());
      if (left <= pause) {
        if (left > milliseconds::zero()) env.sleep(left);
        return false;
      }
    }
    env.sleep(pause);
    return true;
  };

  models::Task previous = task;
  std::size_t failedPolls = 0;
  while (true) {
    if (!pauseFor(failedPolls == 0 ? interval : kRetryPauses[failedPolls - 1])) {
      return unfinished(kit::Error("The task did not end within " +
                                   std::string(kWaitTimeoutVariable) + " (" +
                                   std::to_string(bound->value().count()) + " seconds)"));
    }
    auto lookup = client->Task(task.ID);
    if (!lookup) {
      if (!isPassingFailure(lookup.error()) || failedPolls == kRetryPauses.size()) {
        return unfinished(lookup.error());
      }
      ++failedPolls;
      ui.Note("Could not poll the task (" + lookup.error().message + "); trying again in " +
              std::to_string(kRetryPauses[failedPolls - 1].count()) + " seconds");
      continue;
    }
    failedPolls = 0;
    const models::Task& current = lookup->Task.Task;
    if (HoldsNoTask(current)) return unfinished(kit::Error(std::string(kNoTaskInAnswer)));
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
