#include "plugin/commands/task_tracking.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kit/context/plugin_context.hpp"
#include "kit/core/environment.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/commands/service_clients.hpp"
#include "plugin/core/wait_timeout.hpp"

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

void PrintTask(kit::terminal::UI& ui, std::string_view location, const models::Task& task) {
  auto table = ui.Table({"Key", "Value"});
  table->Add({"ID", task.ID});
  table->Add({"Deployment ID", task.DeploymentID});
  table->Add({"Description", task.Description});
  table->Add({"Created At", task.CreatedAt.Format()});
  table->Add({"Status", task.Status});
  table->Add({"Progress Percentage", std::to_string(task.ProgressPercent)});
  if (!location.empty()) table->Add({"Location", std::string(location)});
  table->Print();
}

void PrintTaskDiff(kit::terminal::UI& ui, std::string_view location, const models::Task& current,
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
  KIT_TRY_ASSIGN(const auto bound, WaitTimeout(env));
  KIT_TRY_ASSIGN(auto client, ClientForCRN(context, task.ID, /*followRedirects=*/false));

  const std::string followUp = FollowUpNotice(task.ID);
  const kit::InterruptNotice onInterrupt(env, followUp, kInterruptedStatus);
  auto unfinished = [&](kit::Error error) {
    error.note = followUp;
    return kit::Fail(std::move(error));
  };
  std::optional<std::chrono::system_clock::time_point> deadline;
  if (bound) deadline = env.Now() + *bound;
  // Sleeps `pause`, cut short by the deadline; false once the deadline is reached.
  auto pauseFor = [&](milliseconds pause) {
    if (deadline) {
      const auto left = std::chrono::duration_cast<milliseconds>(*deadline - env.Now());
      if (left <= pause) {
        if (left > milliseconds::zero()) env.Sleep(left);
        return false;
      }
    }
    env.Sleep(pause);
    return true;
  };

  models::Task previous = task;
  std::size_t failedPolls = 0;
  while (true) {
    if (!pauseFor(failedPolls == 0 ? interval : kRetryPauses[failedPolls - 1])) {
      return unfinished(kit::Error("The task did not end within " +
                                   std::string(kWaitTimeoutVariable) + " (" +
                                   std::to_string(bound->count()) + " seconds)"));
    }
    auto lookup = client.Task(task.ID);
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
      PrintTask(ui, lookup->Location, current);
      return kit::Fail(std::string(kTaskFailed));
    }
    PrintTaskDiff(ui, lookup->Location, current, previous);
    // A task the service reports as completed is done, whatever its progress.
    if (current.ProgressPercent == 100 || current.Status == kCompleted) return {};
    previous = current;
  }
}

}  // namespace qst::commands
