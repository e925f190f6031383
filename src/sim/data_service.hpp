// The data service under /v4/norvale: deployments, connections, users, allowlist,
// backups, scaling groups, configuration, deployables and tasks.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

#include "sim/http.hpp"
#include "sim/tasks.hpp"
#include "sim/util.hpp"
#include "sim/world.hpp"

namespace sim {

class DataService {
 public:
  DataService(const World& world, Clock clock, std::chrono::milliseconds taskDuration,
              std::string caBase64);

  // Handles a request whose path starts with /v4/norvale.
  Reply Handle(const Call& call);

  // The old id of the restarted backup task of a deployment (answered with 303).
  std::string RestartedTaskId(const std::string& deploymentName);

 private:
  using Segs = std::vector<std::string>;

  DeploymentState* State(const std::string& crn);
  DeploymentState* OwnerOf(const std::string& childCrn);
  void Settle(TimePoint now);

  Reply Deployables(const Call& call, const Segs& s);
  Reply Deployment(const Call& call, const Segs& s, TimePoint now);
  Reply Task(const Call& call, const Segs& s, TimePoint now);
  Reply Backup(const Call& call, const Segs& s);

  Reply Groups(const Call& call, DeploymentState& d, const Segs& s, TimePoint now);
  Reply Users(const Call& call, DeploymentState& d, const Segs& s, TimePoint now);
  Reply Allowlist(const Call& call, DeploymentState& d, const Segs& s, TimePoint now);
  Reply Backups(const Call& call, DeploymentState& d, TimePoint now);
  Reply Configuration(const Call& call, DeploymentState& d, TimePoint now);

  Reply Started(DeploymentState& d, std::string description, TimePoint now, bool fails,
                Change apply);

  const World& world_;
  Clock clock_;
  std::chrono::milliseconds taskDuration_;
  std::string caBase64_;
  std::mutex mu_;
  std::unordered_map<std::string, DeploymentState> states_;
  TaskBook tasks_;
};

}  // namespace sim
