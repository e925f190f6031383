/*
 * Builds the simulated inventory: a fixed list of named instances, followed when asked by numbered
 * benchmark instances. Each gets a CRN, a creation time and a pre-rendered JSON record, and is
 * indexed by CRN and GUID. Selections by name, group and plan are computed by a scan and cached
 * under a lock. For the database types it also derives a deployment's starting state (hosts,
 * credentials, backups and seeded tasks) from hashes of the instance's CRN, so every run of the
 * same world yields the same values.
 */
#include "sim/world.hpp"

#include <algorithm>
#include <array>

#include "sim/util.hpp"

namespace sim {

namespace {

constexpr long long kEpoch2024 = 1704067200;  // 2024-01-01T00:00:00Z

struct TypeInfo {
  const char* type;
  const char* service;
  const char* plan;
  const char* admin;
};

const std::array<TypeInfo, 7> kTypes = {{
    {"postgresql", "vaults-of-postgresql", "vaults-of-postgresql-standard", "admin"},
    {"redis", "vaults-of-redis", "vaults-of-redis-standard", "admin"},
    {"mongodb", "vaults-of-mongodb", "vaults-of-mongodb-standard", "admin"},
    {"etcd", "vaults-of-etcd", "vaults-of-etcd-standard", "root"},
    {"elasticsearch", "vaults-of-elasticsearch", "vaults-of-elasticsearch-standard", "admin"},
    {"rabbitmq", "queues-of-rabbitmq", "queues-of-rabbitmq-standard", "admin"},
    // A database type the plug-in does not know.
    {"cassandra", "vaults-of-cassandra", "vaults-of-cassandra-standard", "admin"},
}};

// Linear search over the seven rows; any other text, such as the service name of a non-database
// instance, gives null.
const TypeInfo* Info(const std::string& type) {
  for (const auto& t : kTypes) {
    if (type == t.type) return &t;
  }
  return nullptr;
}

// The versions of each deployable type, listed in this order: the preferred one, another
// stable one (where there is one), a beta and a deprecated one.
struct DeployableSpec {
  const char* type;
  const char* preferred;
  const char* stable;
  const char* beta;
  const char* deprecated;
};

// The World constructor turns each row into a version list; an empty stable entry means the type
// has no second stable version.
constexpr DeployableSpec kDeployables[] = {
    {"postgresql", "15", "14", "16", "12"},        {"redis", "7.2", "", "7.4", "6.2"},
    {"mongodb", "7.0", "6.0", "8.0", "5.0"},       {"etcd", "3.5", "", "3.6", "3.4"},
    {"elasticsearch", "8.15", "", "8.17", "7.17"}, {"rabbitmq", "3.13", "", "4.0", "3.12"},
};

const char* const kRegions[] = {"us-south", "eu-de", "eu-gb", "jp-tok"};

// The arguments fill Alloc in the order units, allocation, minimum, step and the flag, which
// defaults to true.
Alloc A(const char* units, long long alloc, long long min, long long step, bool adj = true) {
  return Alloc{units, alloc, min, step, adj};
}

// Groups of a running deployment of a type (allocations are totals over the members).
std::vector<GroupRec> GroupTemplate(const std::string& type) {
  // nullopt marks an allocation the group lacks; a type not listed here gets no groups at all.
  if (type == "postgresql")
    return {
        {"member", 2, A("mb", 8192, 2048, 256), A("count", 6, 0, 2), A("mb", 20480, 10240, 2048)}};
  if (type == "redis")
    return {{"member", 2, A("mb", 2048, 2048, 256), A("count", 0, 0, 2),
             A("mb", 2048, 2048, 2048, false)}};
  if (type == "mongodb")
    return {
        {"member", 3, A("mb", 12288, 3072, 384), A("count", 0, 0, 3), A("mb", 30720, 15360, 3072)},
        {"analytics", 0, A("mb", 0, 0, 1024), std::nullopt, A("mb", 0, 0, 1024)},
        {"bi_connector", 0, A("mb", 0, 0, 1024, false), std::nullopt, std::nullopt}};
  if (type == "etcd")
    return {{"member", 3, A("mb", 3072, 3072, 384), A("count", 3, 3, 3, false),
             A("mb", 6144, 6144, 3072)}};
  if (type == "elasticsearch")
    return {
        {"member", 3, A("mb", 12288, 3072, 384), A("count", 6, 3, 3), A("mb", 15360, 15360, 3072)}};
  if (type == "rabbitmq")
    return {
        {"member", 3, A("mb", 3072, 3072, 384), A("count", 0, 0, 3), A("mb", 3072, 3072, 3072)}};
  if (type == "cassandra")
    return {{"member", 1, A("mb", 1024, 1024, 256), std::nullopt, A("mb", 1024, 1024, 1024)}};
  return {};
}

// Types without an entry, such as etcd, rabbitmq and cassandra, start with an empty configuration
// object.
Json DefaultConfiguration(const std::string& type) {
  if (type == "postgresql")
    return Json{{"max_connections", 200}, {"log_connections", "off"}, {"deadlock_timeout", 10000}};
  if (type == "redis") return Json{{"maxmemory-policy", "noeviction"}, {"appendonly", "yes"}};
  if (type == "mongodb") return Json{{"profiler_slowms", 100}};
  if (type == "elasticsearch") return Json{{"action.auto_create_index", true}};
  return Json::object();
}

// Returns the version flagged preferred, which the constructor lists first; a type without
// deployables, such as cassandra, gets "1.0".
std::string PreferredVersion(const std::vector<DeployableRec>& deployables,
                             const std::string& type) {
  for (const auto& d : deployables) {
    if (d.type != type) continue;
    for (const auto& v : d.versions) {
      if (v.preferred) return v.version;
    }
  }
  return "1.0";
}

// Turns whole seconds since the Unix epoch into a TimePoint.
TimePoint At(long long epoch) {
  return TimePoint{} + std::chrono::seconds(epoch);
}

struct BaseSpec {
  const char* name;
  const char* type;  // a Quillstone type, or the service name of another service
  int region;
  int group;
  const char* version;  // empty: the preferred version
  bool failAll;
};

// Names the documentation and the tests rely on. "Demo-Postgres" (another service)
// comes before "demo-postgres", so a name lookup finds it first.
const BaseSpec kBase[] = {
    {"Demo-Postgres", "object-storage", 0, 0, "", false},
    {"demo-postgres", "postgresql", 0, 0, "", false},
    {"orders-postgres", "postgresql", 1, 0, "12", false},
    {"reporting-postgres", "postgresql", 3, 1, "", false},
    {"demo-broken", "postgresql", 0, 0, "", true},
    {"demo-redis", "redis", 0, 0, "", false},
    {"sessions-redis", "redis", 2, 0, "6.2", false},
    {"cache-redis", "redis", 0, 1, "", false},
    {"demo-mongodb", "mongodb", 0, 0, "", false},
    {"catalog-mongodb", "mongodb", 1, 0, "", false},
    {"events-mongodb", "mongodb", 3, 1, "", false},
    {"assets-storage", "object-storage", 0, 0, "", false},
    {"demo-etcd", "etcd", 0, 0, "", false},
    {"config-etcd", "etcd", 2, 0, "", false},
    {"locks-etcd", "etcd", 0, 1, "", false},
    {"demo-elasticsearch", "elasticsearch", 0, 0, "", false},
    {"logs-elasticsearch", "elasticsearch", 1, 0, "", false},
    {"search-elasticsearch", "elasticsearch", 3, 1, "", false},
    {"app-logs", "log-analysis", 1, 0, "", false},
    {"demo-rabbitmq", "rabbitmq", 0, 0, "", false},
    {"jobs-rabbitmq", "rabbitmq", 1, 0, "", false},
    {"events-rabbitmq", "rabbitmq", 0, 1, "", false},
    {"demo-cassandra", "cassandra", 0, 0, "", false},
};

}  // namespace

World::World(WorldOptions options) : options_(std::move(options)) {
  // Account and group ids come from fixed seeds and repeat on every run; BaseSpec::group indexes
  // groups_, with 0 the default and 1 the analytics group.
  accountId_ = StableHex("account", 32);
  groups_ = {{StableHex("group:default", 32), "default"},
             {StableHex("group:analytics", 32), "analytics"}};
  for (const DeployableSpec& row : kDeployables) {
    DeployableRec d{row.type, {{row.preferred, "stable", true}}};
    // *row.stable tests the first character, so an empty entry adds nothing; redis gets 7.2, 7.4
    // and 6.2 only.
    if (*row.stable) d.versions.push_back({row.stable, "stable", false});
    d.versions.push_back({row.beta, "beta", false});
    d.versions.push_back({row.deprecated, "deprecated", false});
    deployables_.push_back(std::move(d));
  }

  // Counts the base instances of a database type in the default group; the benchmark count below
  // is measured against it.
  std::size_t defaultQuillstone = 0;
  for (const BaseSpec& row : kBase) {
    ResourceEntry e;
    e.name = row.name;
    const TypeInfo* info = Info(row.type);
    if (info) {
      e.dbType = row.type;
      e.serviceName = info->service;
      e.planId = info->plan;
      // An empty version in the row falls back to the type's preferred one.
      e.version = *row.version ? row.version : PreferredVersion(deployables_, e.dbType);
      if (row.group == 0) ++defaultQuillstone;
    } else {
      // Rows naming another service get no database type or version, only that service and a plan
      // named after it.
      e.serviceName = row.type;
      e.planId = std::string(row.type) + "-standard";
    }
    e.regionId = kRegions[row.region];
    e.groupId = groups_[row.group].id;
    // The GUID depends only on the name, so each base instance keeps its id across runs.
    e.guid = StableGuid(std::string("instance:") + row.name);
    e.failAll = row.failAll;
    Add(std::move(e));
  }
  // baseCount_ marks where the base instances end and the benchmark instances begin.
  baseCount_ = resources_.size();

  // A large world for benchmarks: further instances of the six known types.
  const std::size_t extra =
      options_.resources > defaultQuillstone ? options_.resources - defaultQuillstone : 0;
  resources_.reserve(resources_.size() + extra);
  for (std::size_t i = 0; i < extra; ++i) {
    // i % 6 cycles through the first six types only, leaving out the last, and i % 4 spreads the
    // instances over the four regions.
    const TypeInfo& info = kTypes[i % 6];
    ResourceEntry e;
    char name[64];
    // Numbering starts at 1 with five digits, so the first name is "bench-postgresql-00001".
    std::snprintf(name, sizeof name, "bench-%s-%05zu", info.type, i + 1);
    e.name = name;
    e.dbType = info.type;
    e.serviceName = info.service;
    e.planId = info.plan;
    e.version = PreferredVersion(deployables_, e.dbType);
    e.regionId = kRegions[i % 4];
    e.groupId = groups_[0].id;
    e.guid = StableGuid(std::string("instance:") + name);
    Add(std::move(e));
  }
}

void World::Add(ResourceEntry e) {
  const std::uint64_t h = Hash64(e.guid);
  // The creation time falls within 300 days after kEpoch2024, picked by the GUID's hash, so it is
  // stable across runs.
  e.createdEpoch = kEpoch2024 + static_cast<long long>(h % (300ULL * 86400));
  e.createdAt = FormatTime(At(e.createdEpoch), true);
  // The CRN ends with two empty fields, which ChildCrn later fills for child records.
  e.crn = "crn:v1:norvale:public:" + e.serviceName + ":" + e.regionId + ":a/" + accountId_ + ":" +
          e.guid + "::";
  const std::string updated = FormatTime(At(e.createdEpoch + 600), true);
  // Rendered by hand: a large world has tens of thousands of these records.
  std::string& j = e.json;
  j.reserve(1800);
  // sep opens the object before the first field and is a comma afterwards; str escapes its value
  // as a JSON string, while raw inserts it verbatim, so raw values must already be valid JSON.
  char sep = '{';
  auto str = [&](const char* key, const std::string& value) {
    j += sep;
    j += '"';
    j += key;
    j += "\":";
    AppendJsonString(j, value);
    sep = ',';
  };
  auto raw = [&](const char* key, const std::string& value) {
    j += sep;
    j += '"';
    j += key;
    j += "\":";
    j += value;
    sep = ',';
  };
  str("id", e.crn);
  str("guid", e.guid);
  str("url", "/v2/resource_instances/" + e.guid);
  str("created_at", e.createdAt);
  str("updated_at", updated);
  str("deleted_at", "");
  raw("create_time", std::to_string(e.createdEpoch));
  str("name", e.name);
  str("region_id", e.regionId);
  str("account_id", accountId_);
  str("resource_plan_id", e.planId);
  str("resource_group_id", e.groupId);
  str("resource_group_crn", "crn:v1:norvale:public:resource-controller::a/" + accountId_ +
                                "::resource-group:" + e.groupId);
  str("target_crn",
      "crn:v1:norvale:public:globalcatalog::::deployment:" + e.planId + "%3A" + e.regionId);
  str("crn", e.crn);
  str("state", "active");
  str("type", "service_instance");
  str("resource_id", e.serviceName);
  str("dashboard_url",
      "https://cloud.norvale.example/services/" + e.serviceName + "/" + FormEncode(e.crn));
  std::string op =
      "{\"type\":\"create\",\"state\":\"succeeded\",\"async\":true,"
      "\"description\":\"Completed create instance operation\",\"updated_at\":";
  AppendJsonString(op, updated);
  raw("last_operation", op + "}");
  str("resource_aliases_url", "/v2/resource_instances/" + e.guid + "/resource_aliases");
  str("resource_bindings_url", "/v2/resource_instances/" + e.guid + "/resource_bindings");
  str("resource_keys_url", "/v2/resource_instances/" + e.guid + "/resource_keys");
  std::string history = "[{\"resource_plan_id\":";
  AppendJsonString(history, e.planId);
  history += ",\"start_date\":";
  AppendJsonString(history, e.createdAt);
  raw("plan_history", history + "}]");
  j += '}';
  // Both maps record the position the entry is about to take in resources_; a repeated CRN or GUID
  // would leave them pointing at the later entry.
  byCrn_[e.crn] = resources_.size();
  byGuid_[e.guid] = resources_.size();
  resources_.push_back(std::move(e));
}

const ResourceEntry* World::ByCrn(std::string_view crn) const {
  auto it = byCrn_.find(std::string(crn));
  // The pointer refers into resources_ and stays valid only while that vector is not grown again.
  return it == byCrn_.end() ? nullptr : &resources_[it->second];
}

const ResourceEntry* World::ByGuid(std::string_view guid) const {
  auto it = byGuid_.find(std::string(guid));
  return it == byGuid_.end() ? nullptr : &resources_[it->second];
}

std::shared_ptr<const std::vector<std::uint32_t>> World::Select(
    const std::optional<std::string>& name, const std::string& group,
    const std::string& plan) const {
  // A leading "n" or "-" keeps an absent name apart from an empty one, and the unit separator
  // keeps the three fields from running together.
  std::string key = (name ? "n" + *name : "-") + '\x1f' + group + '\x1f' + plan;
  {
    std::lock_guard lock(cacheMu_);
    auto it = cache_.find(key);
    // The lock is held only around cache access, so two threads missing on one key may both scan
    // and store identical lists.
    if (it != cache_.end()) return it->second;
  }
  auto out = std::make_shared<std::vector<std::uint32_t>>();
  for (std::size_t i = 0; i < resources_.size(); ++i) {
    const ResourceEntry& r = resources_[i];
    // Names must match whole but ignoring case, groups exactly and plans as globs; an empty group
    // or plan applies no filter.
    if (name && !EqualsIgnoreCase(r.name, *name)) continue;
    if (!group.empty() && r.groupId != group) continue;
    if (!plan.empty() && !GlobMatch(plan, r.planId)) continue;
    out->push_back(static_cast<std::uint32_t>(i));
  }
  std::lock_guard lock(cacheMu_);
  // Past 4096 keys the whole cache is dropped; callers still holding a shared_ptr keep their list
  // regardless.
  if (cache_.size() > 4096) cache_.clear();
  cache_[key] = out;
  return out;
}

std::vector<GroupRec> World::DefaultGroups(const std::string& type) const {
  bool known = false;
  // Only types with deployables get groups, so cassandra gets none here even though GroupTemplate
  // has a row for it.
  for (const auto& d : deployables_) known = known || d.type == type;
  if (!known) return {};
  std::vector<GroupRec> groups = GroupTemplate(type);
  for (auto& g : groups) {
    for (auto* a : {&g.memory, &g.cpu, &g.disk}) {
      // Every present allocation drops to its minimum; postgresql memory goes from 8192 to 2048
      // mb.
      if (*a) (*a)->allocation = (*a)->minimum;
    }
  }
  return groups;
}

std::string World::ChildCrn(const ResourceEntry& r, const std::string& kind,
                            const std::string& guid) {
  // The instance CRN ends with two empty fields; a child names its kind and id there.
  return r.crn.substr(0, r.crn.size() - 1) + kind + ":" + guid;
}

DeploymentState World::NewDeploymentState(const ResourceEntry& r,
                                          std::vector<TaskSeed>& tasks) const {
  const TypeInfo* info = Info(r.dbType);
  DeploymentState d;
  d.resource = &r;
  d.crn = r.crn;
  d.guid = r.guid;
  d.name = r.name;
  d.type = r.dbType;
  d.version = r.version;
  // Types outside kTypes fall back to "admin".
  d.admin = info ? info->admin : "admin";
  d.regionId = r.regionId;
  d.service = r.serviceName;
  d.accountId = accountId_;
  d.failAll = r.failAll;
  d.database = "defaultdb";
  const std::uint64_t h = Hash64(r.crn);
  // The port lies in 30000 to 31999 and, like the host names, depends only on the CRN.
  const int port = 30000 + static_cast<int>(h % 2000);
  const std::string domain = "." + r.regionId + ".vaults.norvale.example";
  // mongodb gets three hosts and every other type gets one, each named after the first eight GUID
  // characters and its index.
  const int hostCount = (d.type == "mongodb") ? 3 : 1;
  for (int i = 0; i < hostCount; ++i) {
    d.hosts.push_back(Host{r.guid.substr(0, 8) + "-" + std::to_string(i) + domain, port});
  }
  if (d.name == "demo-postgres" && options_.pgPort > 0) {
    d.hosts = {Host{"127.0.0.1", options_.pgPort}};
    d.local = true;
    d.admin = options_.pgUser;
    d.database = options_.pgDatabase;
  }
  if (d.name == "demo-redis" && options_.redisPort > 0) {
    d.hosts = {Host{"127.0.0.1", options_.redisPort}};
    d.local = true;
    d.admin = "default";
  }
  d.users[d.admin] = StableHex("password:" + r.crn, 24);

  // Deployments whose hash leaves remainder 1 on division by 3 start with an empty allowlist,
  // unless their name starts with "demo-".
  if (h % 3 != 1 || d.name.rfind("demo-", 0) == 0) {
    d.allowlist = {{"203.0.113.0/24", "office network"}, {"198.51.100.7", "build server"}};
  }

  const long long day = 86400;
  // base is midnight UTC of the creation day; scheduled backups fall on the next three days at
  // 03:07:12, with only the third downloadable, and the on-demand backup falls on the second day
  // at 14:05.
  const long long base = r.createdEpoch - r.createdEpoch % day;
  for (int i = 1; i <= 3; ++i) {
    BackupRec b;
    b.id = ChildCrn(r, "backup", StableGuid(r.crn + "#scheduled" + std::to_string(i)));
    b.type = "scheduled";
    b.status = "completed";
    b.downloadable = (i == 3);
    b.createdAt = FormatTime(At(base + i * day + 3 * 3600 + 7 * 60 + 12));
    d.backups.push_back(b);
  }
  {
    BackupRec b;
    b.id = ChildCrn(r, "backup", StableGuid(r.crn + "#on-demand"));
    b.type = "on_demand";
    b.status = "completed";
    b.downloadable = true;
    b.createdAt = FormatTime(At(base + 2 * day + 14 * 3600 + 5 * 60));
    d.backups.push_back(b);
  }
  for (auto& b : d.backups) {
    if (b.downloadable) {
      // The link uses the last field of the backup id and a signature derived from the whole id,
      // so it repeats across runs.
      b.link = "https://backups." + r.regionId + ".norvale.example/" + r.guid + "/" +
               b.id.substr(b.id.rfind(':') + 1) +
               ".tar.gz?expires=3600&signature=" + StableHex(b.id, 40);
    }
  }

  d.groups = GroupTemplate(d.type);
  d.configuration = DefaultConfiguration(d.type);

  auto seed = [&](const std::string& label, const std::string& description,
                  const std::string& status, int progress, long long at,
                  const std::string& redirectTo) {
    TaskSeed t;
    t.id = ChildCrn(r, "task", StableGuid(r.crn + "#task-" + label));
    t.description = description;
    t.status = status;
    t.progress = progress;
    t.createdAt = FormatTime(At(at));
    t.redirectTo = redirectTo;
    tasks.push_back(t);
    return t.id;
  };
  seed("provision", "Provisioning deployment", "completed", 100, r.createdEpoch, "");
  // A backup attempt that the service restarted: its old id redirects to the new task.
  const std::string restarted = seed("backup-retry", "Creating an on-demand backup", "completed",
                                     100, base + 2 * day + 14 * 3600, "");
  // The first attempt is stamped 13:58 and redirects to the retry stamped 14:00 that day, before
  // the 14:05 on-demand backup.
  seed("backup", "Creating an on-demand backup", "completed", 100,
       base + 2 * day + 13 * 3600 + 58 * 60, restarted);
  // The scale task is stored as failed at 40 percent, the same value TaskBook gives failing tasks.
  seed("scale", "Scaling group member", "failed", 40, base + 3 * day + 9 * 3600, "");
  // Every id in tasks is copied, including any the caller's vector already held before this call.
  for (const auto& t : tasks) d.taskIds.push_back(t.id);
  return d;
}

}  // namespace sim
