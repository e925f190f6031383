// The simulated world: inventory records, the deployments behind them, deployable
// types and versions. The catalogue is fixed at start-up (deterministic names and
// identifiers); the changeable state of a deployment starts from NewDeploymentState.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/http.hpp"

namespace sim {

struct Host {
  std::string hostname;
  int port = 0;
};

struct Alloc {
  std::string units;
  long long allocation = 0;
  long long minimum = 0;
  long long step = 0;
  bool adjustable = true;
};

struct GroupRec {
  std::string id;
  long long count = 0;
  std::optional<Alloc> memory, cpu, disk;
};

struct VersionRec {
  std::string version, status;
  bool preferred = false;
};

struct DeployableRec {
  std::string type;
  std::vector<VersionRec> versions;
};

struct ResourceEntry {
  std::string name;
  std::string dbType;  // empty for instances of other services
  std::string guid, crn, regionId, groupId, planId, serviceName;
  std::string createdAt;
  long long createdEpoch = 0;
  bool failAll = false;  // every change task of this deployment fails
  std::string version;
  std::string json;  // the inventory record, rendered once
};

struct AllowEntry {
  std::string address, description;
};

struct BackupRec {
  std::string id, type, status;
  bool downloadable = false, restorable = true;
  std::string createdAt, link;
};

struct TaskSeed {
  std::string id, description, status;
  int progress = 0;
  std::string createdAt;
  std::string redirectTo;  // the id of the task that replaced this one
};

struct DeploymentState {
  const ResourceEntry* resource = nullptr;
  std::string crn, guid, name, type, version, admin, regionId, service, accountId;
  std::vector<Host> hosts;
  bool local = false;  // points at a real server on this machine, without TLS
  std::string database;
  std::map<std::string, std::string> users;
  std::vector<AllowEntry> allowlist;
  std::vector<BackupRec> backups;
  std::vector<GroupRec> groups;
  Json configuration = Json::object();
  std::vector<std::string> taskIds;
  bool failAll = false;
};

struct WorldOptions {
  std::size_t resources = 0;  // database and messaging instances in the default group
  int pgPort = 0;
  std::string pgUser = "postgres";
  std::string pgDatabase = "postgres";
  int redisPort = 0;
};

struct ResourceGroup {
  std::string id, name;
};

class World {
 public:
  explicit World(WorldOptions options);

  const std::string& AccountId() const { return accountId_; }
  const std::vector<ResourceGroup>& ResourceGroups() const { return groups_; }
  const std::vector<ResourceEntry>& Resources() const { return resources_; }
  std::size_t BaseCount() const { return baseCount_; }
  const ResourceEntry* ByCrn(std::string_view crn) const;
  const ResourceEntry* ByGuid(std::string_view guid) const;

  // Indices of the resources that pass the inventory filters, in world order. An empty
  // group or plan filter does not filter; the name matches without regard to case.
  std::shared_ptr<const std::vector<std::uint32_t>> Select(const std::optional<std::string>& name,
                                                           const std::string& group,
                                                           const std::string& plan) const;

  const std::vector<DeployableRec>& Deployables() const { return deployables_; }
  // The groups a new deployment of this type gets; empty for an unknown type.
  std::vector<GroupRec> DefaultGroups(const std::string& type) const;

  DeploymentState NewDeploymentState(const ResourceEntry& r, std::vector<TaskSeed>& tasks) const;

  // Identifier of a task or backup belonging to a deployment.
  static std::string ChildCrn(const ResourceEntry& r, const std::string& kind,
                              const std::string& guid);

 private:
  void Add(ResourceEntry entry);

  WorldOptions options_;
  std::string accountId_;
  std::vector<ResourceGroup> groups_;
  std::vector<ResourceEntry> resources_;
  std::size_t baseCount_ = 0;
  std::unordered_map<std::string, std::size_t> byCrn_, byGuid_;
  std::vector<DeployableRec> deployables_;
  mutable std::mutex cacheMu_;
  mutable std::unordered_map<std::string, std::shared_ptr<const std::vector<std::uint32_t>>> cache_;
};

}  // namespace sim
