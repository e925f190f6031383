// The data service's changes: each is checked at once and then runs as a task that
// applies it when it completes.
#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "sim/data_service.hpp"

namespace sim {

namespace {

// The bounds are inclusive and count bytes: 10 passes, while 9 and 129 fail.
constexpr std::size_t kMinPassword = 10;
constexpr std::size_t kMaxPassword = 128;

// Accepts 1 to 63 characters that start with a letter, followed by letters, digits, '_', '-' or
// '.'. "a.b-1" passes and "1abc" fails.
bool ValidUserName(const std::string& name) {
  if (name.empty() || name.size() > 63 || !std::isalpha(static_cast<unsigned char>(name[0])))
    return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == '.';
  });
}

// An empty result means the password is acceptable. Otherwise the result is the refusal text.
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
  // The text before the first '/' must parse as an address. The prefix limit becomes 128 only when
  // the IPv6 parse is the one that succeeds.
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

bool Listed(const DeploymentState& d, const std::string& address) {
  return std::any_of(d.allowlist.begin(), d.allowlist.end(),
                     [&](const AllowEntry& e) { return e.address == address; });
}

// A name needs a lowercase letter first, then lowercase letters, digits, '_', '-' or '.'. Only
// this shape is checked, not a list of known settings.
bool ValidSettingName(const std::string& key) {
  if (key.empty() || !std::islower(static_cast<unsigned char>(key[0]))) return false;
  return std::all_of(key.begin(), key.end(), [](unsigned char c) {
    return std::islower(c) || std::isdigit(c) || c == '_' || c == '-' || c == '.';
  });
}

}  // namespace

// Each part named in the "group" object is checked against the group's current allocation before
// anything starts. One bad part refuses the whole request.
Reply DataService::ScaleGroup(Request& r) {
  DeploymentState& d = *r.deployment;
  const std::string gid = r.params["group"];
  auto group = std::find_if(d.groups.begin(), d.groups.end(),
                            [&](const GroupRec& g) { return g.id == gid; });
  if (group == d.groups.end()) return NotFound("Group '" + gid + "' not found");
  const auto change = BodyObject(r.call, "group");
  if (!change) return change.error();

  // Memory and disk read allocation_mb, and cpu reads allocation_count. The member pointer lets
  // one loop check, and later set, any of the three.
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
    if (!change->contains(item.name)) continue;
    const Json& part = (*change)[item.name];
    if (!part.is_object() || !part.contains(item.key) || !part[item.key].is_number_integer())
      return Invalid(std::string(item.name) + "." + item.key + " must be an integer");
    const long long value = part[item.key].get<long long>();
    const std::optional<Alloc>& current = (*group).*(item.member);
    const std::string label = std::string(item.name) + " allocation of group " + gid;
    if (!current) return Invalid("Group " + gid + " has no " + item.name + " allocation");
    if (!current->adjustable) return Invalid("The " + label + " cannot be changed");
    // A "count" unit adds no suffix to messages. Any other unit text is appended after a space.
    const std::string units = current->units == "count" ? "" : " " + current->units;
    if (value < current->minimum)
      return Invalid("The " + label + " must be at least " + std::to_string(current->minimum) +
                     units + ", got " + std::to_string(value) + units);
    // A step of 0 or less skips this check. With a step of 256, 1100 is refused (remainder 76) and
    // 1280 passes.
    if (current->step > 0 && value % current->step != 0)
      return Invalid("The " + label + " must be a multiple of " + std::to_string(current->step) +
                     units);
    // Disk may grow or stay the same but never shrink. Memory and cpu may drop as far as their
    // minimum.
    if (item.member == &GroupRec::disk && value < current->allocation)
      return Invalid("Disk cannot be reduced: group " + gid + " has " +
                     std::to_string(current->allocation) + units);
    updates.emplace_back(item.member, value);
  }
  // An object naming none of the three parts is refused rather than started as an empty task.
  if (updates.empty()) return Invalid("Name at least one of memory, cpu or disk to change");
  // The task keeps copies of the id and the checked values, and finds the group again by id when
  // it applies them. It returns "group vanished" if no group with that id is left.
  return Started(d, "Scaling group " + gid, r.now, false, [gid, updates](DeploymentState& st) {
    for (GroupRec& g : st.groups) {
      if (g.id != gid) continue;
      for (const auto& [member, value] : updates) (g.*member)->allocation = value;
      return std::string();
    }
    return std::string("group vanished");
  });
}

// A user named "fail" passes true as the fails argument of Started.
Reply DataService::CreateUser(Request& r) {
  DeploymentState& d = *r.deployment;
  const auto user = BodyObject(r.call, "user");
  if (!user) return user.error();
  if (!user->contains("username") || !(*user)["username"].is_string())
    return Invalid("user.username is required");
  if (!user->contains("password")) return Invalid("user.password is required");
  const std::string name = (*user)["username"].get<std::string>();
  if (!ValidUserName(name))
    return Invalid("Invalid user name '" + name +
                   "': use up to 63 letters, digits, '_', '-' and '.', starting with a letter");
  if (auto problem = PasswordProblem((*user)["password"]); !problem.empty())
    return Invalid(problem);
  if (d.users.count(name)) return Invalid("User '" + name + "' already exists");
  const std::string password = (*user)["password"].get<std::string>();
  return Started(d, "Creating database user " + name, r.now, name == "fail",
                 [name, password](DeploymentState& st) {
                   // The name is checked again here because the user only appears on apply. Two
                   // requests for one name accepted before either applies both pass the earlier
                   // check, and the second then returns "exists".
                   if (!st.users.emplace(name, password).second) return std::string("exists");
                   return std::string();
                 });
}

// Only the administrator name is refused up front. An unknown name surfaces as the task's
// "missing" result.
Reply DataService::DeleteUser(Request& r) {
  DeploymentState& d = *r.deployment;
  const std::string name = r.params["name"];
  if (name == d.admin) return Invalid("The administrator user '" + name + "' cannot be deleted");
  return Started(d, "Deleting database user " + name, r.now, false, [name](DeploymentState& st) {
    return st.users.erase(name) ? std::string() : std::string("missing");
  });
}

Reply DataService::ChangePassword(Request& r) {
  const std::string name = r.params["name"];
  const auto user = BodyObject(r.call, "user");
  if (!user) return user.error();
  // A username member is refused even when it matches the name in the path.
  if (user->contains("username")) return Invalid("Only user.password can be changed");
  if (!user->contains("password")) return Invalid("user.password is required");
  if (auto problem = PasswordProblem((*user)["password"]); !problem.empty())
    return Invalid(problem);
  const std::string password = (*user)["password"].get<std::string>();
  // As with deletion, an unknown user is reported only by the task returning "missing".
  return Started(*r.deployment, "Changing the password of database user " + name, r.now, false,
                 [name, password](DeploymentState& st) {
                   auto it = st.users.find(name);
                   if (it == st.users.end()) return std::string("missing");
                   it->second = password;
                   return std::string();
                 });
}

Reply DataService::AddAddress(Request& r) {
  DeploymentState& d = *r.deployment;
  const auto entry = BodyObject(r.call, "ip_address", "an");
  if (!entry) return entry.error();
  if (!entry->contains("address") || !(*entry)["address"].is_string())
    return Invalid("ip_address.address is required");
  const std::string address = (*entry)["address"].get<std::string>();
  std::string description;
  // The description is optional. When present, it must be text of at most 64 bytes.
  if (entry->contains("description")) {
    if (!(*entry)["description"].is_string())
      return Invalid("ip_address.description must be a text");
    description = (*entry)["description"].get<std::string>();
  }
  if (!ValidAddress(address)) return Invalid("Invalid IP address or range: '" + address + "'");
  if (description.size() > 64) return Invalid("The description is longer than 64 characters");
  // An address already listed is refused now and checked again on apply. If an add of the same
  // address lands in between, the task yields "duplicate".
  if (Listed(d, address)) return Invalid("Address " + address + " is already on the allowlist");
  return Started(d, "Adding " + address + " to the allowlist", r.now, description == "fail",
                 [address, description](DeploymentState& st) {
                   if (Listed(st, address)) return std::string("duplicate");
                   st.allowlist.push_back(AllowEntry{address, description});
                   return std::string();
                 });
}

Reply DataService::RemoveAddress(Request& r) {
  DeploymentState& d = *r.deployment;
  const std::string address = r.params["address"];
  // Unlike adding, an unlisted address gets NotFound before any task starts. The task removes
  // every entry with exactly that text.
  if (!Listed(d, address)) return NotFound("Address " + address + " is not on the allowlist");
  return Started(d, "Removing " + address + " from the allowlist", r.now, false,
                 [address](DeploymentState& st) {
                   auto n = std::erase_if(
                       st.allowlist, [&](const AllowEntry& e) { return e.address == address; });
                   return n ? std::string() : std::string("missing");
                 });
}

Reply DataService::StartBackup(Request& r) {
  // The creation time is fixed now as the current time plus the task duration. The id, the link
  // and the record are made only when the task applies.
  const std::string createdAt = FormatTime(r.now + taskDuration_);
  return Started(*r.deployment, "Creating an on-demand backup", r.now, false,
                 [createdAt](DeploymentState& st) {
                   BackupRec b;
                   const std::string guid = RandomGuid();
                   // One guid names the backup in both its CRN and the link path.
                   b.id = World::ChildCrn(*st.resource, "backup", guid);
                   b.type = "on_demand";
                   b.status = "completed";
                   b.downloadable = true;
                   b.createdAt = createdAt;
                   b.link = "https://backups." + st.regionId + ".norvale.example/" + st.guid + "/" +
                            guid + ".tar.gz?expires=3600&signature=" + RandomHex(20);
                   st.backups.push_back(b);
                   return std::string();
                 });
}

Reply DataService::ChangeConfiguration(Request& r) {
  DeploymentState& d = *r.deployment;
  const auto body = BodyJson(r.call);
  if (!body) return body.error();
  // This type check comes after the body has parsed, so invalid JSON gets 400 for any deployment
  // type.
  if (d.type != "postgresql" && d.type != "redis" && d.type != "mongodb" &&
      d.type != "elasticsearch")
    return Invalid("Configuration changes are not supported for " + d.type + " deployments");
  if (!body->is_object()) return Invalid("The configuration must be a JSON object");
  if (body->empty()) return Invalid("No configuration settings given");
  bool fails = false;
  for (const auto& [key, value] : body->items()) {
    if (!ValidSettingName(key)) return Invalid("Unknown configuration setting '" + key + "'");
    if (!value.is_number() && !value.is_string() && !value.is_boolean())
      return Invalid("The value of '" + key + "' must be a number, a text or a boolean");
    // For postgresql, 115 passes, while 100, 200.5 and "200" are all refused.
    if (d.type == "postgresql" && key == "max_connections" &&
        (!value.is_number_integer() || value.get<long long>() < 115))
      return Invalid("max_connections must be an integer of at least 115");
    // A key named "fail", or any text value "fail", sets fails for the whole change.
    fails = fails || key == "fail" || (value.is_string() && value.get<std::string>() == "fail");
  }
  return Started(d, "Updating the deployment configuration", r.now, fails,
                 [settings = *body](DeploymentState& st) {
                   // Settings are merged key by key: named ones are overwritten and all others are
                   // kept.
                   for (const auto& [key, value] : settings.items()) st.configuration[key] = value;
                   return std::string();
                 });
}

}  // namespace sim
