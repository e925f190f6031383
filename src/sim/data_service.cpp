/*
 * Answers the simulated data service's HTTP calls against a World of resources. Handle takes the
 * mutex, settles tasks up to the clock's current time, and runs every matching guard in table
 * order. A guard may refuse the call or attach the deployment to the Request. Handle then
 * dispatches to the first route whose pattern and method both match. Deployment state is created
 * lazily from the World on first lookup and cached in states_, and the tasks the World seeds for
 * it are registered with tasks_ at that moment.
 */
#include "sim/data_service.hpp"

#include "sim/connections.hpp"

namespace sim {

// Lookups that decide the answer before any route does, whatever the method.
const DataService::Guard DataService::kGuards[] = {
    {"deployables/**", &DataService::OnlyReads},
    {"deployments/{crn}/**", &DataService::FindDeployment},  // whatever follows the id
    {"deployments/{crn}/users/{name}", &DataService::FindUser},
};

// A path that matches no pattern is unknown (404); one that matches only with other
// methods answers 405.
const DataService::Route DataService::kRoutes[] = {
    {"GET", "deployables", &DataService::ListDeployables},
    {"GET", "deployables/{type}/groups", &DataService::ShowDefaultGroups},
    {"GET", "deployments/{crn}", &DataService::ShowDeployment},
    {"GET", "deployments/{crn}/groups", &DataService::ListGroups},
    {"PATCH", "deployments/{crn}/groups/{group}", &DataService::ScaleGroup},
    {"GET", "deployments/{crn}/users", &DataService::ListUsers},
    {"POST", "deployments/{crn}/users", &DataService::CreateUser},
    {"DELETE", "deployments/{crn}/users/{name}", &DataService::DeleteUser},
    {"PATCH", "deployments/{crn}/users/{name}", &DataService::ChangePassword},
    {"GET", "deployments/{crn}/users/{name}/connections", &DataService::ShowConnection},
    {"POST", "deployments/{crn}/users/{name}/connections", &DataService::ShowConnection},
    {"GET", "deployments/{crn}/whitelists/ip_addresses", &DataService::ListAllowlist},
    {"POST", "deployments/{crn}/whitelists/ip_addresses", &DataService::AddAddress},
    {"DELETE", "deployments/{crn}/whitelists/ip_addresses/{address}", &DataService::RemoveAddress},
    {"GET", "deployments/{crn}/backups", &DataService::ListBackups},
    {"POST", "deployments/{crn}/backups", &DataService::StartBackup},
    {"GET", "deployments/{crn}/configuration", &DataService::ShowConfiguration},
    {"PATCH", "deployments/{crn}/configuration", &DataService::ChangeConfiguration},
    {"GET", "deployments/{crn}/tasks", &DataService::ListTasks},
    {"GET", "tasks/{id}", &DataService::ShowTask},
    {"GET", "backups/{id}", &DataService::ShowBackup},
};

Reply NotFound(const std::string& what) {
  return ServiceError(404, what);
}

Reply Invalid(const std::string& why) {
  return ServiceError(422, why);
}

namespace {

Reply NoMethod(const Call& call) {
  // Used when the path matches some route, or the deployables guard, but not with this method.
  return ServiceError(405, "Method " + call.method + " is not allowed on " + call.rawPath);
}

std::vector<std::string> SplitCrn(const std::string& crn) {
  // Splits on every colon and keeps empty fields, so "a::b" gives "a", "" and "b" and field
  // positions stay fixed.
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t end = crn.find(':', pos);
    out.push_back(crn.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return out;
}

// The key names are passed in because memory and disk use *_mb keys while cpu uses *_count keys.
Json AllocJson(const Alloc& a, const char* allocKey, const char* minKey, const char* stepKey) {
  return Json{{"units", a.units},
              {allocKey, a.allocation},
              {minKey, a.minimum},
              {stepKey, a.step},
              {"is_adjustable", a.adjustable}};
}

Json GroupsJson(const std::vector<GroupRec>& groups) {
  Json list = Json::array();
  for (const GroupRec& g : groups) {
    Json j{{"id", g.id}, {"count", g.count}};
    // Each of memory, cpu and disk is written only when the group has it.
    if (g.memory) j["memory"] = AllocJson(*g.memory, "allocation_mb", "minimum_mb", "step_size_mb");
    if (g.cpu) j["cpu"] = AllocJson(*g.cpu, "allocation_count", "minimum_count", "step_size_count");
    if (g.disk) j["disk"] = AllocJson(*g.disk, "allocation_mb", "minimum_mb", "step_size_mb");
    list.push_back(j);
  }
  return Json{{"groups", list}};
}

Json BackupJson(const BackupRec& b, const std::string& deploymentCrn) {
  return Json{{"id", b.id},
              {"deployment_id", deploymentCrn},
              {"type", b.type},
              {"status", b.status},
              {"is_downloadable", b.downloadable},
              {"is_restorable", b.restorable},
              {"created_at", b.createdAt},
              {"download_link", b.link}};
}

}  // namespace

DataService::DataService(const World& world, Clock clock, std::chrono::milliseconds taskDuration,
                         std::string caBase64)
    : world_(world),
      clock_(std::move(clock)),
      taskDuration_(taskDuration),
      caBase64_(std::move(caBase64)),
      tasks_(taskDuration) {}

// Returns null for an unknown crn or for a resource with no database type. Otherwise it returns a
// pointer into states_, creating the entry on first use.
DeploymentState* DataService::State(const std::string& crn) {
  auto it = states_.find(crn);
  if (it != states_.end()) return &it->second;
  const ResourceEntry* r = world_.ByCrn(crn);
  if (!r || r->dbType.empty()) return nullptr;
  // Deployments come to life on first use, so a world of many instances stays cheap.
  std::vector<TaskSeed> seeds;
  DeploymentState d = world_.NewDeploymentState(*r, seeds);
  // The seeds are registered under the deployment's crn as its state is created, so its seeded
  // tasks exist from the first lookup on.
  for (const TaskSeed& t : seeds) tasks_.AddSeed(t, d.crn);
  return &states_.emplace(crn, std::move(d)).first->second;
}

DeploymentState* DataService::OwnerOf(const std::string& childCrn) {
  // A child id, such as a task or backup id, must have exactly ten colon-separated fields. Field
  // index 7 is the guid of the owning resource, whose state is then loaded as State would load it.
  const auto fields = SplitCrn(childCrn);
  if (fields.size() != 10) return nullptr;
  const ResourceEntry* r = world_.ByGuid(fields[7]);
  return r ? State(r->crn) : nullptr;
}

void DataService::Settle(TimePoint now) {
  // The lambda lets tasks_ reach, and create if needed, the deployment that a settling task
  // belongs to. Handle calls this with mu_ held.
  tasks_.Settle(now, [this](const std::string& crn) { return State(crn); });
}

std::string DataService::RestartedTaskId(const std::string& deploymentName) {
  // Returns the first restarted task id over all database resources with this name, or empty text
  // when there is none. Deployment states may be created along the way.
  std::lock_guard lock(mu_);
  for (const ResourceEntry& r : world_.Resources()) {
    if (r.name != deploymentName || r.dbType.empty()) continue;
    DeploymentState* d = State(r.crn);
    for (const std::string& id : d->taskIds) {
      if (TaskRec* t = tasks_.Find(id); t && !t->redirectTo.empty()) return id;
    }
  }
  return "";
}

Reply DataService::Handle(const Call& call) {
  // Patterns are matched against the path without its first two segments, so call.segments must
  // hold at least two.
  const std::vector<std::string> path(call.segments.begin() + 2, call.segments.end());
  std::lock_guard lock(mu_);
  Request r{call, clock_(), {}, nullptr};
  // Settling first means every guard and route sees the tasks as they stand at this call's time.
  Settle(r.now);
  // The first refusal ends the call. Params filled by one match stay in r.params, and FindUser
  // relies on the r.deployment that the earlier deployment guard set.
  for (const Guard& guard : kGuards) {
    if (!MatchPath(guard.pattern, path, r.params)) continue;
    if (auto refused = (this->*guard.check)(r)) return *refused;
  }
  // known records that some route matched the path, so a wrong method answers 405 rather than 404.
  bool known = false;
  for (const Route& route : kRoutes) {
    if (!MatchPath(route.pattern, path, r.params)) continue;
    known = true;
    // The first route with the right method wins; GET and POST on connections share one handler.
    if (route.method == call.method) return (this->*route.handler)(r);
  }
  if (known) return NoMethod(call);
  return NotFound("No such resource: " + call.rawPath);
}

Reply DataService::Started(DeploymentState& d, std::string description, TimePoint now, bool fails,
                           Change apply) {
  const TaskRec& t =
      tasks_.Start(d, std::move(description), now, fails || d.failAll, std::move(apply));
  return JsonReply(202, Json{{"task", tasks_.View(t, now)}});
}

std::optional<Reply> DataService::OnlyReads(Request& r) {
  // Under deployables only GET passes; any other method gets 405 before route lookup.
  if (r.call.method == "GET") return std::nullopt;
  return NoMethod(r.call);
}

std::optional<Reply> DataService::FindDeployment(Request& r) {
  const std::string& crn = r.params["crn"];
  // The state is stored for the handlers, which dereference r.deployment without checking it.
  r.deployment = State(crn);
  if (!r.deployment) return NotFound("Deployment " + crn + " not found");
  return std::nullopt;
}

std::optional<Reply> DataService::FindUser(Request& r) {
  const std::string& name = r.params["name"];
  // This only checks that the user exists; the stored password is not read.
  if (r.deployment->users.count(name)) return std::nullopt;
  return NotFound("User '" + name + "' not found");
}

Reply DataService::ListDeployables(Request&) {
  Json list = Json::array();
  for (const DeployableRec& d : world_.Deployables()) {
    Json versions = Json::array();
    for (const VersionRec& v : d.versions) {
      versions.push_back(
          Json{{"version", v.version}, {"status", v.status}, {"is_preferred", v.preferred}});
    }
    list.push_back(Json{{"type", d.type}, {"versions", versions}});
  }
  return JsonReply(200, Json{{"deployables", list}});
}

Reply DataService::ShowDefaultGroups(Request& r) {
  const std::string& type = r.params["type"];
  auto groups = world_.DefaultGroups(type);
  // An empty list of default groups is treated as an unknown type.
  if (groups.empty()) return NotFound("Unknown deployable type '" + type + "'");
  return JsonReply(200, GroupsJson(groups));
}

Reply DataService::ShowDeployment(Request& r) {
  const DeploymentState& d = *r.deployment;
  return JsonReply(
      200, Json{{"deployment", Json{{"id", d.crn},
                                    {"name", d.name},
                                    {"type", d.type},
                                    {"platform_options", Json{{"disk_encryption_key_crn", ""},
                                                              {"backup_encryption_key_crn", ""}}},
                                    {"version", d.version},
                                    {"admin_username", d.admin}}}});
}

Reply DataService::ListGroups(Request& r) {
  return JsonReply(200, GroupsJson(r.deployment->groups));
}

// Not used by the plug-in; lets tests see the users.
Reply DataService::ListUsers(Request& r) {
  Json list = Json::array();
  for (const auto& [name, pw] : r.deployment->users) list.push_back(Json{{"username", name}});
  return JsonReply(200, Json{{"users", list}});
}

// GET composes with placeholders; POST places the values its body gives.
Reply DataService::ShowConnection(Request& r) {
  std::optional<TemplateValues> values;
  if (r.call.method == "POST") {
    auto body = BodyJson(r.call);
    // A body that cannot be read returns BodyJson's own error reply.
    if (!body) return body.error();
    if (!body->is_object()) return Invalid("The request body must be a JSON object");
    TemplateValues v;
    // Both keys are optional but must be strings when present. A missing key stays empty rather
    // than falling back to a placeholder, since values is set for any POST: POST {} gives an empty
    // password.
    for (auto [key, member] : {std::pair{"password", &TemplateValues::password},
                               std::pair{"certificate_root", &TemplateValues::certificateRoot}}) {
      const auto it = body->find(key);
      if (it == body->end()) continue;
      if (!it->is_string()) return Invalid(std::string(key) + " must be a text");
      v.*member = it->get<std::string>();
    }
    values = v;
  }
  const std::string& name = r.params["name"];
  // This is checked after the body, so a malformed body is reported first.
  if (name.empty()) return Invalid("A user name is required");
  return JsonReply(200, ComposeConnection(*r.deployment, name, values, caBase64_));
}

Reply DataService::ListAllowlist(Request& r) {
  Json list = Json::array();
  for (const AllowEntry& e : r.deployment->allowlist)
    list.push_back(Json{{"address", e.address}, {"description", e.description}});
  return JsonReply(200, Json{{"ip_addresses", list}});
}

Reply DataService::ListBackups(Request& r) {
  const DeploymentState& d = *r.deployment;
  Json list = Json::array();
  for (const BackupRec& b : d.backups) list.push_back(BackupJson(b, d.crn));
  return JsonReply(200, Json{{"backups", list}});
}

// Not used by the plug-in; lets tests see what holds.
Reply DataService::ShowConfiguration(Request& r) {
  return JsonReply(200, Json{{"configuration", r.deployment->configuration}});
}

Reply DataService::ListTasks(Request& r) {
  Json list = Json::array();
  for (const std::string& id : r.deployment->taskIds)
    list.push_back(tasks_.View(*tasks_.Find(id), r.now));
  return JsonReply(200, Json{{"tasks", list}});
}

Reply DataService::ShowTask(Request& r) {
  const std::string& id = r.params["id"];
  // OwnerOf runs first so that the owning deployment's state, and with it its seeded tasks, exists
  // before the lookup. An id whose owner is unknown gets 404.
  TaskRec* t = OwnerOf(id) ? tasks_.Find(id) : nullptr;
  if (!t) return NotFound("Task " + id + " not found");
  Reply reply = JsonReply(200, Json{{"task", tasks_.View(*t, r.now)}});
  if (!t->redirectTo.empty()) {
    // The task was restarted under a new id: See Other, with the old record as body.
    reply.status = 303;
    // The new id is form-encoded into the path because task ids contain colons.
    reply.headers.emplace_back("Location", "/v4/norvale/tasks/" + FormEncode(t->redirectTo));
  }
  return reply;
}

Reply DataService::ShowBackup(Request& r) {
  const std::string& id = r.params["id"];
  if (DeploymentState* d = OwnerOf(id)) {
    // Only the owning deployment's backups are searched, and the first matching id is returned.
    for (const BackupRec& b : d->backups) {
      if (b.id == id) return JsonReply(200, Json{{"backup", BackupJson(b, d->crn)}});
    }
  }
  return NotFound("Backup " + id + " not found");
}

}  // namespace sim
