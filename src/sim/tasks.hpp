// Tasks: every change of the data service runs as a task that progresses with the
// clock and applies its change when it completes.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/util.hpp"
#include "sim/world.hpp"

namespace sim {

// Applies a change to a deployment; returns why it could not be applied, or "".
using Change = std::function<std::string(DeploymentState&)>;

struct TaskRec {
  std::string id, deploymentCrn, description, createdAt;
  TimePoint created, due;
  bool fails = false;
  bool settled = false;
  std::string status;
  int progress = 0;
  std::string redirectTo;
  Change apply;
};

class TaskBook {
 public:
  explicit TaskBook(std::chrono::milliseconds duration) : duration_(duration) {}

  const TaskRec& Start(DeploymentState& d, std::string description, TimePoint now, bool fails,
                       Change apply);
  void AddSeed(const TaskSeed& seed, const std::string& deploymentCrn);
  TaskRec* Find(const std::string& id);

  // Ends every task whose time has come, in the order they are due: a failing task
  // turns "failed"; the others apply their change and turn "completed" (or "failed"
  // when the change no longer applies).
  void Settle(TimePoint now, const std::function<DeploymentState*(const std::string&)>& lookup);

  // The task record as the service shows it at `now`.
  Json View(const TaskRec& t, TimePoint now) const;

 private:
  std::chrono::milliseconds duration_;
  std::unordered_map<std::string, TaskRec> tasks_;
  std::vector<std::string> pending_;
};

}  // namespace sim
