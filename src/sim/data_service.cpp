#include "sim/data_service.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "sim/connections.hpp"

namespace sim {

namespace {

constexpr std::size_t kMinPassword = 10;
constexpr std::size_t kMaxPassword = 128;

Reply NotFound(const std::string& what) {
  return ServiceError(404, what);
}
Reply Invalid(const std::string& why) {
  return ServiceError(422, why);
}
Reply NoMethod(const Call& call) {
  return ServiceError(405, "Method " + call.method + " is not allowed on " + call.rawPath);
}

std::vector<std::string> SplitCrn(const std::string& crn) {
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

// Parses a JSON request body; `error` is set when it is not JSON.
Json ParseBody(const Call& call, std::optional<Reply>& error) {
  Json body = Json::parse(call.body, nullptr, false);
  if (body.is_discarded()) error = ServiceError(400, "The request body is not valid JSON");
  return body;
}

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

bool ValidUserName(const std::string& name) {
  if (name.empty() || name.size() > 63 || !std::isalpha(static_cast<unsigned char>(name[0])))
    return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == '.';
  });
}

std::string PasswordProblem(const Json& password) {
  if (!password.is_string()) return "user.password must be a text";
  const auto& p = password.get_ref<const std::string&>();
  if (p.size() < kMinPassword)
    return "Password must be at least " + std::to_string(kMinPassword) + " characters long";
  if (p.size() > kMaxPassword)
    return "Password must be at most " + std::to_string(kMaxPassword) + " characters long";
  return "";
}

// An IPv4 or IPv6 address, optionally with a prefix length.
bool ValidAddress(const std::string& text) {
  std::string address = text;
  int maxPrefix = 32;
  std::string prefix;
  const std::size_t slash = text.find('/');
  if (slash != std::string::npos) {
    address = text.substr(0, slash);
    prefix = text.substr(slash + 1);
  }
  unsigned char buf[16];
  if (inet_pton(AF_INET, address.c_str(), buf) != 1) {
    if (inet_pton(AF_INET6, address.c_str(), buf) != 1) return false;
    maxPrefix = 128;
  }
  if (slash == std::string::npos) return true;
  int bits = -1;
  auto [ptr, ec] = std::from_chars(prefix.data(), prefix.data() + prefix.size(), bits);
  return !prefix.empty() && ec == std::errc() && ptr == prefix.data() + prefix.size() &&
         bits >= 0 && bits <= maxPrefix;
}

bool ValidSettingName(const std::string& key) {
  if (key.empty() || !std::islower(static_cast<unsigned char>(key[0]))) return false;
  return std::all_of(key.begin(), key.end(), [](unsigned char c) {
    return std::islower(c) || std::isdigit(c) || c == '_' || c == '-' || c == '.';
  });
}

}  // namespace

DataService::DataService(const World& world, Clock clock, std::chrono::milliseconds taskDuration,
                         std::string caBase64)
    : world_(world),
      clock_(std::move(clock)),
      taskDuration_(taskDuration),
      caBase64_(std::move(caBase64)),
      tasks_(taskDuration) {}

DeploymentState* DataService::State(const std::string& crn) {
  auto it = states_.find(crn);
  if (it != states_.end()) return &it->second;
  const ResourceEntry* r = world_.ByCrn(crn);
  if (!r || r->dbType.empty()) return nullptr;
  // Deployments come to life on first use, so a world of many instances stays cheap.
  std::vector<TaskSeed> seeds;
  DeploymentState d = world_.NewDeploymentState(*r, seeds);
  for (const TaskSeed& t : seeds) tasks_.AddSeed(t, d.crn);
  return &states_.emplace(crn, std::move(d)).first->second;
}

DeploymentState* DataService::OwnerOf(const std::string& childCrn) {
  const auto fields = SplitCrn(childCrn);
  if (fields.size() != 10) return nullptr;
  const ResourceEntry* r = world_.ByGuid(fields[7]);
  return r ? State(r->crn) : nullptr;
}

void DataService::Settle(TimePoint now) {
  tasks_.Settle(now, [this](const std::string& crn) { return State(crn); });
}

std::string DataService::RestartedTaskId(const std::string& deploymentName) {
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
  const Segs s(call.segments.begin() + 2, call.segments.end());
  std::lock_guard lock(mu_);
  const TimePoint now = clock_();
  Settle(now);
  if (s.empty()) return NotFound("No such resource: " + call.rawPath);
  if (s[0] == "deployables") return Deployables(call, s);
  if (s[0] == "deployments" && s.size() >= 2) return Deployment(call, s, now);
  if (s[0] == "tasks" && s.size() == 2) return Task(call, s, now);
  if (s[0] == "backups" && s.size() == 2) return Backup(call, s);
  return NotFound("No such resource: " + call.rawPath);
}

Reply DataService::Deployables(const Call& call, const Segs& s) {
  if (call.method != "GET") return NoMethod(call);
  if (s.size() == 1) {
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
  if (s.size() == 3 && s[2] == "groups") {
    auto groups = world_.DefaultGroups(s[1]);
    if (groups.empty()) return NotFound("Unknown deployable type '" + s[1] + "'");
    return JsonReply(200, GroupsJson(groups));
  }
  return NotFound("No such resource: " + call.rawPath);
}

Reply DataService::Deployment(const Call& call, const Segs& s, TimePoint now) {
  DeploymentState* d = State(s[1]);
  if (!d) return NotFound("Deployment " + s[1] + " not found");
  if (s.size() == 2) {
    if (call.method != "GET") return NoMethod(call);
    return JsonReply(
        200, Json{{"deployment", Json{{"id", d->crn},
                                      {"name", d->name},
                                      {"type", d->type},
                                      {"platform_options", Json{{"disk_encryption_key_crn", ""},
                                                                {"backup_encryption_key_crn", ""}}},
                                      {"version", d->version},
                                      {"admin_username", d->admin}}}});
  }
  const std::string& what = s[2];
  if (what == "groups") return Groups(call, *d, s, now);
  if (what == "users") return Users(call, *d, s, now);
  if (what == "whitelists" && s.size() >= 4 && s[3] == "ip_addresses")
    return Allowlist(call, *d, s, now);
  if (what == "backups" && s.size() == 3) return Backups(call, *d, now);
  if (what == "configuration" && s.size() == 3) return Configuration(call, *d, now);
  if (what == "tasks" && s.size() == 3) {
    if (call.method != "GET") return NoMethod(call);
    Json list = Json::array();
    for (const std::string& id : d->taskIds) list.push_back(tasks_.View(*tasks_.Find(id), now));
    return JsonReply(200, Json{{"tasks", list}});
  }
  return NotFound("No such resource: " + call.rawPath);
}

Reply DataService::Task(const Call& call, const Segs& s, TimePoint now) {
  if (call.method != "GET") return NoMethod(call);
  TaskRec* t = OwnerOf(s[1]) ? tasks_.Find(s[1]) : nullptr;
  if (!t) return NotFound("Task " + s[1] + " not found");
  Reply reply = JsonReply(200, Json{{"task", tasks_.View(*t, now)}});
  if (!t->redirectTo.empty()) {
    // The task was restarted under a new id: See Other, with the old record as body.
    reply.status = 303;
    reply.headers.emplace_back("Location", "/v4/norvale/tasks/" + FormEncode(t->redirectTo));
  }
  return reply;
}

Reply DataService::Backup(const Call& call, const Segs& s) {
  if (call.method != "GET") return NoMethod(call);
  if (DeploymentState* d = OwnerOf(s[1])) {
    for (const BackupRec& b : d->backups) {
      if (b.id == s[1]) return JsonReply(200, Json{{"backup", BackupJson(b, d->crn)}});
    }
  }
  return NotFound("Backup " + s[1] + " not found");
}

Reply DataService::Started(DeploymentState& d, std::string description, TimePoint now, bool fails,
                           Change apply) {
  const TaskRec& t =
      tasks_.Start(d, std::move(description), now, fails || d.failAll, std::move(apply));
  return JsonReply(202, Json{{"task", tasks_.View(t, now)}});
}

Reply DataService::Groups(const Call& call, DeploymentState& d, const Segs& s, TimePoint now) {
  if (s.size() == 3) {
    if (call.method != "GET") return NoMethod(call);
    return JsonReply(200, GroupsJson(d.groups));
  }
  if (s.size() != 4) return NotFound("No such resource: " + call.rawPath);
  if (call.method != "PATCH") return NoMethod(call);
  const std::string gid = s[3];
  auto group = std::find_if(d.groups.begin(), d.groups.end(),
                            [&](const GroupRec& g) { return g.id == gid; });
  if (group == d.groups.end()) return NotFound("Group '" + gid + "' not found");
  std::optional<Reply> error;
  const Json body = ParseBody(call, error);
  if (error) return *error;
  if (!body.is_object() || !body.contains("group") || !body["group"].is_object())
    return Invalid("The request body must hold a \"group\" object");
  const Json& change = body["group"];

  struct Item {
    const char* name;
    const char* key;
    std::optional<Alloc> GroupRec::*member;
  };
  const Item items[] = {{"memory", "allocation_mb", &GroupRec::memory},
                        {"cpu", "allocation_count", &GroupRec::cpu},
                        {"disk", "allocation_mb", &GroupRec::disk}};
  std::vector<std::pair<std::optional<Alloc> GroupRec::*, long long>> updates;
  for (const Item& item : items) {
    if (!change.contains(item.name)) continue;
    const Json& part = change[item.name];
    if (!part.is_object() || !part.contains(item.key) || !part[item.key].is_number_integer())
      return Invalid(std::string(item.name) + "." + item.key + " must be an integer");
    const long long value = part[item.key].get<long long>();
    const std::optional<Alloc>& current = (*group).*(item.member);
    const std::string label = std::string(item.name) + " allocation of group " + gid;
    if (!current) return Invalid("Group " + gid + " has no " + item.name + " allocation");
    if (!current->adjustable) return Invalid("The " + label + " cannot be changed");
    const std::string units = current->units == "count" ? "" : " " + current->units;
    if (value < current->minimum)
      return Invalid("The " + label + " must be at least " + std::to_string(current->minimum) +
                     units + ", got " + std::to_string(value) + units);
    if (current->step > 0 && value % current->step != 0)
      return Invalid("The " + label + " must be a multiple of " + std::to_string(current->step) +
                     units);
    if (item.member == &GroupRec::disk && value < current->allocation)
      return Invalid("Disk cannot be reduced: group " + gid + " has " +
                     std::to_string(current->allocation) + units);
    updates.emplace_back(item.member, value);
  }
  if (updates.empty()) return Invalid("Name at least one of memory, cpu or disk to change");
  return Started(d, "Scaling group " + gid, now, false, [gid, updates](DeploymentState& st) {
    for (GroupRec& g : st.groups) {
      if (g.id != gid) continue;
      for (const auto& [member, value] : updates) (g.*member)->allocation = value;
      return std::string();
    }
    return std::string("group vanished");
  });
}

Reply DataService::Users(const Call& call, DeploymentState& d, const Segs& s, TimePoint now) {
  if (s.size() == 3) {
    if (call.method == "GET") {  // not used by the plug-in; lets tests see the users
      Json list = Json::array();
      for (const auto& [name, pw] : d.users) list.push_back(Json{{"username", name}});
      return JsonReply(200, Json{{"users", list}});
    }
    if (call.method != "POST") return NoMethod(call);
    std::optional<Reply> error;
    const Json body = ParseBody(call, error);
    if (error) return *error;
    if (!body.is_object() || !body.contains("user") || !body["user"].is_object())
      return Invalid("The request body must hold a \"user\" object");
    const Json& user = body["user"];
    if (!user.contains("username") || !user["username"].is_string())
      return Invalid("user.username is required");
    if (!user.contains("password")) return Invalid("user.password is required");
    const std::string name = user["username"].get<std::string>();
    if (!ValidUserName(name))
      return Invalid("Invalid user name '" + name +
                     "': use up to 63 letters, digits, '_', '-' and '.', starting with a letter");
    if (auto problem = PasswordProblem(user["password"]); !problem.empty()) return Invalid(problem);
    if (d.users.count(name)) return Invalid("User '" + name + "' already exists");
    const std::string password = user["password"].get<std::string>();
    return Started(d, "Creating database user " + name, now, name == "fail",
                   [name, password](DeploymentState& st) {
                     if (!st.users.emplace(name, password).second) return std::string("exists");
                     return std::string();
                   });
  }
  const std::string name = s[3];
  if (s.size() == 5 && s[4] == "connections") {
    std::optional<TemplateValues> values;
    if (call.method == "POST") {
      std::optional<Reply> error;
      const Json body = ParseBody(call, error);
      if (error) return *error;
      if (!body.is_object()) return Invalid("The request body must be a JSON object");
      TemplateValues v;
      if (body.contains("password")) {
        if (!body["password"].is_string()) return Invalid("password must be a text");
        v.password = body["password"].get<std::string>();
      }
      if (body.contains("certificate_root")) {
        if (!body["certificate_root"].is_string())
          return Invalid("certificate_root must be a text");
        v.certificateRoot = body["certificate_root"].get<std::string>();
      }
      values = v;
    } else if (call.method != "GET") {
      return NoMethod(call);
    }
    if (name.empty()) return Invalid("A user name is required");
    return JsonReply(200, ComposeConnection(d, name, values, caBase64_));
  }
  if (s.size() != 4) return NotFound("No such resource: " + call.rawPath);
  if (!d.users.count(name)) return NotFound("User '" + name + "' not found");
  if (call.method == "DELETE") {
    if (name == d.admin) return Invalid("The administrator user '" + name + "' cannot be deleted");
    return Started(d, "Deleting database user " + name, now, false, [name](DeploymentState& st) {
      return st.users.erase(name) ? std::string() : std::string("missing");
    });
  }
  if (call.method != "PATCH") return NoMethod(call);
  std::optional<Reply> error;
  const Json body = ParseBody(call, error);
  if (error) return *error;
  if (!body.is_object() || !body.contains("user") || !body["user"].is_object())
    return Invalid("The request body must hold a \"user\" object");
  const Json& user = body["user"];
  if (user.contains("username")) return Invalid("Only user.password can be changed");
  if (!user.contains("password")) return Invalid("user.password is required");
  if (auto problem = PasswordProblem(user["password"]); !problem.empty()) return Invalid(problem);
  const std::string password = user["password"].get<std::string>();
  return Started(d, "Changing the password of database user " + name, now, false,
                 [name, password](DeploymentState& st) {
                   auto it = st.users.find(name);
                   if (it == st.users.end()) return std::string("missing");
                   it->second = password;
                   return std::string();
                 });
}

Reply DataService::Allowlist(const Call& call, DeploymentState& d, const Segs& s, TimePoint now) {
  auto listed = [&d](const std::string& address) {
    return std::find_if(d.allowlist.begin(), d.allowlist.end(),
                        [&](const AllowEntry& e) { return e.address == address; });
  };
  if (s.size() == 4) {
    if (call.method == "GET") {
      Json list = Json::array();
      for (const AllowEntry& e : d.allowlist)
        list.push_back(Json{{"address", e.address}, {"description", e.description}});
      return JsonReply(200, Json{{"ip_addresses", list}});
    }
    if (call.method != "POST") return NoMethod(call);
    std::optional<Reply> error;
    const Json body = ParseBody(call, error);
    if (error) return *error;
    if (!body.is_object() || !body.contains("ip_address") || !body["ip_address"].is_object())
      return Invalid("The request body must hold an \"ip_address\" object");
    const Json& entry = body["ip_address"];
    if (!entry.contains("address") || !entry["address"].is_string())
      return Invalid("ip_address.address is required");
    const std::string address = entry["address"].get<std::string>();
    std::string description;
    if (entry.contains("description")) {
      if (!entry["description"].is_string())
        return Invalid("ip_address.description must be a text");
      description = entry["description"].get<std::string>();
    }
    if (!ValidAddress(address)) return Invalid("Invalid IP address or range: '" + address + "'");
    if (description.size() > 64) return Invalid("The description is longer than 64 characters");
    if (listed(address) != d.allowlist.end())
      return Invalid("Address " + address + " is already on the allowlist");
    return Started(d, "Adding " + address + " to the allowlist", now, description == "fail",
                   [address, description](DeploymentState& st) {
                     for (const AllowEntry& e : st.allowlist) {
                       if (e.address == address) return std::string("duplicate");
                     }
                     st.allowlist.push_back(AllowEntry{address, description});
                     return std::string();
                   });
  }
  if (s.size() != 5) return NotFound("No such resource: " + call.rawPath);
  if (call.method != "DELETE") return NoMethod(call);
  const std::string address = s[4];
  if (listed(address) == d.allowlist.end())
    return NotFound("Address " + address + " is not on the allowlist");
  return Started(
      d, "Removing " + address + " from the allowlist", now, false, [address](DeploymentState& st) {
        auto n =
            std::erase_if(st.allowlist, [&](const AllowEntry& e) { return e.address == address; });
        return n ? std::string() : std::string("missing");
      });
}

Reply DataService::Backups(const Call& call, DeploymentState& d, TimePoint now) {
  if (call.method == "GET") {
    Json list = Json::array();
    for (const BackupRec& b : d.backups) list.push_back(BackupJson(b, d.crn));
    return JsonReply(200, Json{{"backups", list}});
  }
  if (call.method != "POST") return NoMethod(call);
  const std::string createdAt = FormatTime(now + taskDuration_);
  return Started(d, "Creating an on-demand backup", now, false, [createdAt](DeploymentState& st) {
    BackupRec b;
    const std::string guid = RandomGuid();
    b.id = World::ChildCrn(*st.resource, "backup", guid);
    b.type = "on_demand";
    b.status = "completed";
    b.downloadable = true;
    b.createdAt = createdAt;
    b.link = "https://backups." + st.regionId + ".norvale.example/" + st.guid + "/" + guid +
             ".tar.gz?expires=3600&signature=" + RandomHex(20);
    st.backups.push_back(b);
    return std::string();
  });
}

Reply DataService::Configuration(const Call& call, DeploymentState& d, TimePoint now) {
  if (call.method == "GET") {  // not used by the plug-in; lets tests see what holds
    return JsonReply(200, Json{{"configuration", d.configuration}});
  }
  if (call.method != "PATCH") return NoMethod(call);
  std::optional<Reply> error;
  const Json body = ParseBody(call, error);
  if (error) return *error;
  if (d.type != "postgresql" && d.type != "redis" && d.type != "mongodb" &&
      d.type != "elasticsearch")
    return Invalid("Configuration changes are not supported for " + d.type + " deployments");
  if (!body.is_object()) return Invalid("The configuration must be a JSON object");
  if (body.empty()) return Invalid("No configuration settings given");
  bool fails = false;
  for (const auto& [key, value] : body.items()) {
    if (!ValidSettingName(key)) return Invalid("Unknown configuration setting '" + key + "'");
    if (!value.is_number() && !value.is_string() && !value.is_boolean())
      return Invalid("The value of '" + key + "' must be a number, a text or a boolean");
    if (d.type == "postgresql" && key == "max_connections" &&
        (!value.is_number_integer() || value.get<long long>() < 115))
      return Invalid("max_connections must be an integer of at least 115");
    fails = fails || key == "fail" || (value.is_string() && value.get<std::string>() == "fail");
  }
  return Started(d, "Updating the deployment configuration", now, fails,
                 [body](DeploymentState& st) {
                   for (const auto& [key, value] : body.items()) st.configuration[key] = value;
                   return std::string();
                 });
}

}  // namespace sim
