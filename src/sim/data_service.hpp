// The data service under /v4/norvale: deployments, connections, users, allowlist,
// backups, scaling groups, configuration, deployables and tasks.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "sim/http.hpp"
#include "sim/route.hpp"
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
  // One request on its way through the routes.
  struct Request {
    const Call& call;
    TimePoint now;
    PathParams params;
    DeploymentState* deployment = nullptr;  // set for every path below deployments/{crn}
  };
  using Handler = Reply (DataService::*)(Request&);
  using Check = std::optional<Reply> (DataService::*)(Request&);
  // A lookup that answers before the method is looked at, for every path it covers.
  struct Guard {
    std::string_view pattern;
    Check check;
  };
  struct Route {
    std::string_view method;
    std::string_view pattern;
    Handler handler;
  };
  static const Guard kGuards[];
  static const Route kRoutes[];

  DeploymentState* State(const std::string& crn);
  DeploymentState* OwnerOf(const std::string& childCrn);
  void Settle(TimePoint now);
  Reply Started(DeploymentState& d, std::string description, TimePoint now, bool fails,
                Change apply);

  std::optional<Reply> OnlyReads(Request& r);
  std::optional<Reply> FindDeployment(Request& r);
  std::optional<Reply> FindUser(Request& r);

  // Reads (data_service.cpp).
  Reply ListDeployables(Request& r);
  Reply ShowDefaultGroups(Request& r);
  Reply ShowDeployment(Request& r);
  Reply ListGroups(Request& r);
  Reply ListUsers(Request& r);
  Reply ShowConnection(Request& r);
  Reply ListAllowlist(Request& r);
  Reply ListBackups(Request& r);
  Reply ShowConfiguration(Request& r);
  Reply ListTasks(Request& r);
  Reply ShowTask(Request& r);
  Reply ShowBackup(Request& r);

  // Changes, each run as a task (data_service_changes.cpp).
  Reply ScaleGroup(Request& r);
  Reply CreateUser(Request& r);
  Reply DeleteUser(Request& r);
  Reply ChangePassword(Request& r);
  Reply AddAddress(Request& r);
  Reply RemoveAddress(Request& r);
  Reply StartBackup(Request& r);
  Reply ChangeConfiguration(Request& r);

  const World& world_;
  Clock clock_;
  std::chrono::milliseconds taskDuration_;
  std::string caBase64_;
  std::mutex mu_;
  std::unordered_map<std::string, DeploymentState> states_;
  TaskBook tasks_;
};

// The data service's answers to a missing thing and to a refused request.
Reply NotFound(const std::string& what);
Reply Invalid(const std::string& why);

}  // namespace sim
