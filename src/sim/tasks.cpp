/*
 * Keeps the data service's tasks in one map keyed by id, plus a pending list of those still
 * running. Start records a task due a fixed duration later. Settle finishes every due task in due
 * order and runs its change on the deployment it looks up. Until then, View derives the progress a
 * client sees from the clock. Seeded tasks enter already settled and never pass through Settle.
 */
#include "sim/tasks.hpp"

#include <algorithm>

namespace sim {

namespace {
constexpr int kFailingProgressCap = 40;
}

const TaskRec& TaskBook::Start(DeploymentState& d, std::string description, TimePoint now,
                               bool fails, Change apply) {
  TaskRec t;
  t.id = World::ChildCrn(*d.resource, "task", RandomGuid());
  t.deploymentCrn = d.crn;
  t.description = std::move(description);
  t.created = now;
  t.createdAt = FormatTime(now, true);
  // due is fixed here; Settle and View both measure the clock against it.
  t.due = now + duration_;
  t.fails = fails;
  t.status = "queued";
  t.apply = std::move(apply);
  d.taskIds.push_back(t.id);
  pending_.push_back(t.id);
  // The returned reference points into tasks_; unordered_map keeps element references valid across
  // rehashing, so it stays usable after later inserts.
  auto [it, inserted] = tasks_.emplace(t.id, std::move(t));
  (void)inserted;
  return it->second;
}

void TaskBook::AddSeed(const TaskSeed& seed, const std::string& deploymentCrn) {
  TaskRec t;
  t.id = seed.id;
  t.deploymentCrn = deploymentCrn;
  t.description = seed.description;
  t.createdAt = seed.createdAt;
  // Seeds are settled and never added to pending_, so Settle leaves their stored status and
  // progress as given.
  t.settled = true;
  t.status = seed.status;
  t.progress = seed.progress;
  t.redirectTo = seed.redirectTo;
  tasks_.emplace(t.id, std::move(t));
}

TaskRec* TaskBook::Find(const std::string& id) {
  auto it = tasks_.find(id);
  return it == tasks_.end() ? nullptr : &it->second;
}

void TaskBook::Settle(TimePoint now,
                      const std::function<DeploymentState*(const std::string&)>& lookup) {
  std::vector<TaskRec*> due;
  for (const std::string& id : pending_) {
    TaskRec& t = tasks_.at(id);
    if (t.due <= now) due.push_back(&t);
  }
  if (due.empty()) return;
  // A stable sort by due time applies changes in the order they fell due; tasks due at 3 s and 5
  // s, settled together at 6 s, apply the 3 s one first.
  std::stable_sort(due.begin(), due.end(),
                   [](const TaskRec* a, const TaskRec* b) { return a->due < b->due; });
  for (TaskRec* t : due) {
    t->settled = true;
    DeploymentState* d = lookup(t->deploymentCrn);
    // A failing task never runs its change; a task whose deployment is gone, or which has no
    // change, completes with nothing applied.
    std::string problem = t->fails ? "failed" : (d && t->apply ? t->apply(*d) : "");
    if (problem.empty()) {
      t->status = "completed";
      t->progress = 100;
    } else {
      t->status = "failed";
      t->progress = kFailingProgressCap;
    }
    // Dropping the change releases whatever it captured once it can no longer run.
    t->apply = nullptr;
  }
  std::erase_if(pending_, [this](const std::string& id) { return tasks_.at(id).settled; });
}

Json TaskBook::View(const TaskRec& t, TimePoint now) const {
  std::string status = t.status;
  int progress = t.progress;
  if (!t.settled) {
    const auto total = std::chrono::duration_cast<std::chrono::milliseconds>(t.due - t.created);
    const auto done = std::chrono::duration_cast<std::chrono::milliseconds>(now - t.created);
    // Progress is elapsed over total time: with a 10 s duration and 4.7 s elapsed, 47 floors to 40
    // and shows "running"; it tops out at 90 before Settle and stays "queued" below 10.
    progress = total.count() <= 0 ? 0 : static_cast<int>(done.count() * 100 / total.count());
    progress = std::clamp(progress / 10 * 10, 0, 90);
    if (t.fails) progress = std::min(progress, kFailingProgressCap);
    status = progress == 0 ? "queued" : "running";
  }
  return Json{{"id", t.id},
              {"description", t.description},
              {"status", status},
              {"deployment_id", t.deploymentCrn},
              {"progress_percent", progress},
              {"created_at", t.createdAt}};
}

}  // namespace sim
