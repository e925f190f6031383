// The JSON members of each record, in the order they are written:
// f(key, member[, policy]). The decoder, the encoder and the streaming writer
// all walk these lists, so a key is named here and nowhere else.
#pragma once

#include <concepts>
#include <string_view>
#include <type_traits>
#include <utility>

#include "plugin/models/records.hpp"

namespace qst::models {

// Field policies, wrapping the member they apply to.
// Left out of the output when absent (an optional) or empty (a list).
template <class T>
struct OmitEmpty {
  T& member;
};
// An optional record whose members stand at this record's own level, without
// a key of its own: it comes into being with the first of its keys, and an
// absent one writes none.
template <class T>
struct Embedded {
  T& member;
};

template <class T>
OmitEmpty<T> omitEmpty(T& member) {
  return {member};
}
template <class T>
Embedded<T> embedded(T& member) {
  return {member};
}

// Each record's list is one call f(key, member, key, member, ...), where a
// member may be wrapped in a policy and an embedded one has no key.
#define QST_RECORD_FIELDS(...)                                                \
  template <class Self, class F>                                              \
  requires(std::same_as<std::remove_const_t<Self>, __VA_ARGS__>) void fields( \
      [[maybe_unused]] Self& r, F&& f)

// A record of one member.
#define QST_RECORD_FIELD(Type, key, member) \
  QST_RECORD_FIELDS(Type) {                 \
    f(key, r.member);                       \
  }

// Records of the same shape share one list.
#define QST_RECORD_FIELDS_OF_EITHER(A, B)                   \
  template <class Self, class F>                            \
  requires(std::same_as<std::remove_const_t<Self>, A> ||    \
           std::same_as<std::remove_const_t<Self>, B>) void \
  fields(Self& r, F&& f)

QST_RECORD_FIELDS(Deployment) {
  f("id", r.ID, "name", r.Name, "type", r.Type, "platform_options", r.PlatformOptions, "version",
    r.Version, "admin_username", r.AdminUsername);
}

QST_RECORD_FIELD(DeploymentWrapper, "deployment", Deployment)

QST_RECORD_FIELDS(Task) {
  f("id", r.ID, "description", r.Description, "status", r.Status, "deployment_id", r.DeploymentID,
    "progress_percent", r.ProgressPercent, "created_at", r.CreatedAt);
}

QST_RECORD_FIELD(TaskWrapper, "task", Task)
QST_RECORD_FIELD(Tasks, "tasks", Tasks)

QST_RECORD_FIELDS(TaskErrorWrapper) {
  f("task", r.Task, "errors", r.Errors);
}

QST_RECORD_FIELDS(Backup) {
  f("id", r.ID, "deployment_id", r.DeploymentID, "type", r.Type, "status", r.Status,
    "is_downloadable", r.IsDownloadable, "is_restorable", r.IsRestorable, "created_at", r.CreatedAt,
    "download_link", r.DownloadLink);
}

QST_RECORD_FIELD(BackupWrapper, "backup", Backup)
QST_RECORD_FIELD(Backups, "backups", Backups)

// ---- Connections

QST_RECORD_FIELDS(Host) {
  f("hostname", r.Hostname, "port", r.Port);
}

QST_RECORD_FIELDS(Authentication) {
  f("method", r.Method, "username", r.Username, "password", r.Password);
}

QST_RECORD_FIELDS(Certificate) {
  f("name", r.Name, "certificate_base64", r.CertificateBase64);
}

QST_RECORD_FIELDS(URIConnection) {
  f("type", r.Type, "composed", r.Composed, "scheme", r.Scheme, "hosts", r.Hosts, "path", r.Path,
    "query_options", r.QueryOptions, "authentication", r.Authentication, "certificate",
    r.Certificate);
}

QST_RECORD_FIELDS_OF_EITHER(PostgresConnection, RedissConnection) {
  f(embedded(r.URIConnection), "database", r.Database);
}

QST_RECORD_FIELDS_OF_EITHER(MongoConnection, AMQPSConnection) {
  f(embedded(r.URIConnection));
}

QST_RECORD_FIELDS(UnknownConnection) {
  f();
}

QST_RECORD_FIELDS(CLIConnection) {
  f("type", r.Type, "composed", r.Composed, "environment", r.Environment, "bin", r.Bin, "arguments",
    r.Arguments, "certificate", r.Certificate);
}

QST_RECORD_FIELDS(Connection) {
  f("postgres", omitEmpty(r.PostgresConnection), "cli", omitEmpty(r.CLIConnection), "grpc",
    omitEmpty(r.GRPCConnection), "rediss", omitEmpty(r.RedissConnection), "https",
    omitEmpty(r.HTTPSConnection), "unknown", omitEmpty(r.UnknownConnection), "mongodb",
    omitEmpty(r.MongoConnection), "amqps", omitEmpty(r.AMQPSConnection));
}

QST_RECORD_FIELD(ConnectionWrapper, "connection", Connection)

// ---- Scaling groups

QST_RECORD_FIELDS(MemoryGroup) {
  f("units", r.Units, "allocation_mb", r.AllocationMB, "minimum_mb", r.MinimumMB, "step_size_mb",
    r.StepSizeMB, "is_adjustable", r.IsAdjustable);
}

QST_RECORD_FIELDS(CPUGroup) {
  f("units", r.Units, "allocation_count", r.AllocationCount, "minimum_count", r.MinimumCount,
    "step_size_count", r.StepSizeCount, "is_adjustable", r.IsAdjustable);
}

QST_RECORD_FIELDS(Group) {
  f("id", r.ID, "count", r.Count, "memory", r.Memory, "cpu", r.CPU, "disk", r.Disk);
}

QST_RECORD_FIELD(Groups, "groups", Groups)
QST_RECORD_FIELDS(MemoryGroupSet) {
  f("allocation_mb", r.AllocationMB);
}
QST_RECORD_FIELD(CPUGroupSet, "allocation_count", AllocationCount)

QST_RECORD_FIELDS(GroupSet) {
  f("memory", omitEmpty(r.Memory), "cpu", omitEmpty(r.CPU), "disk", omitEmpty(r.Disk));
}

QST_RECORD_FIELD(SetGroup, "group", Group)

// ---- Deployables

QST_RECORD_FIELDS(Version) {
  f("version", r.Version, "status", r.Status, "is_preferred", r.IsPreferred);
}

QST_RECORD_FIELDS(Deployable) {
  f("type", r.Type, "versions", r.Versions);
}

QST_RECORD_FIELD(Deployables, "deployables", Deployables)

// ---- Users and the IP allowlist

QST_RECORD_FIELDS(User) {
  f("username", omitEmpty(r.Username), "password", omitEmpty(r.Password));
}

QST_RECORD_FIELD(UserWrapper, "user", User)

QST_RECORD_FIELDS(UserTemplateValues) {
  f("password", r.Password, "certificate_root", r.CertificateRoot);
}

QST_RECORD_FIELDS(WhitelistIPAddress) {
  f("description", r.Description, "address", r.Address);
}

QST_RECORD_FIELD(WhitelistIPAddressWrapper, "ip_address", WhitelistIPAddress)

QST_RECORD_FIELDS(WhitelistIPAddressListWrapper) {
  f("ip_addresses", omitEmpty(r.WhitelistIPAddresses));
}

// ---- Inventory

QST_RECORD_FIELDS(LastOperation) {
  f("type", r.Type, "state", r.State, "description", r.Description, "updated_at", r.UpdatedAt);
}

QST_RECORD_FIELDS(PlanHistory) {
  f("resource_plan_id", r.ResourcePlanID, "start_date", r.StartData);
}

QST_RECORD_FIELDS(Resource) {
  f("account_id", r.AccountID, "create_time", r.CreateTime, "created_at", r.CreatedAt, "crn", r.CRN,
    "dashboard_url", r.DashboardURL, "deleted_at", r.DeletedAt, "guid", r.GUID, "id", r.ID,
    "last_operation", r.LastOperation, "name", r.Name, "plan_history", r.PlanHistory, "region_id",
    r.RegionID, "resource_aliases_url", r.ResourceAliasesURL, "resource_bindings_url",
    r.ResourceBindingsURL, "resource_group_id", r.ResourceGroupID, "resource_id", r.ResourceID,
    "resource_keys_url", r.ResourceKeysURL, "resource_plan_id", r.ResourcePlanID, "state", r.State,
    "type", r.Type, "updated_at", r.UpdatedAt);
}

QST_RECORD_FIELDS(ResourcesResponse) {
  f("rows_count", r.RowsCount, "next_url", r.NextURL, "resources", r.Resources);
}

QST_RECORD_FIELDS(InventoryError) {
  f("error_code", r.ErrorCode, "message", r.Message, "status_code", r.StatusCode, "transaction_id",
    r.TransactionID);
}

#undef QST_RECORD_FIELDS
#undef QST_RECORD_FIELD
#undef QST_RECORD_FIELDS_OF_EITHER

namespace fields_detail {

struct NoPolicy {};

// Turns the flat argument list of a field list into calls keyed(key, member,
// policy) and embedded(member).
template <class Keyed, class Inside>
struct Splitter {
  Keyed& keyed;
  Inside& embedded;
  void operator()() {}
  template <class T, class... Rest>
  void operator()(Embedded<T> e, Rest&&... rest) {
    embedded(e.member);
    (*this)(std::forward<Rest>(rest)...);
  }
  template <class T, class... Rest>
  void operator()(const char* key, OmitEmpty<T> m, Rest&&... rest) {
    keyed(std::string_view(key), m.member, m);
    (*this)(std::forward<Rest>(rest)...);
  }
  template <class T, class... Rest>
  void operator()(const char* key, T& member, Rest&&... rest) {
    keyed(std::string_view(key), member, NoPolicy{});
    (*this)(std::forward<Rest>(rest)...);
  }
};

}  // namespace fields_detail

// A type with a field list above.
template <class T>
concept Record = requires(T& r) {
  fields(r, [](auto&&...) {});
};

// Calls keyed(key, member, policy) for each keyed field of `record` in order,
// and embedded(member) for each embedded one.
template <class R, class Keyed, class Inside>
void ForEachField(R& record, Keyed&& keyed, Inside&& embedded) {
  fields(record, fields_detail::Splitter<Keyed, Inside>{keyed, embedded});
}

template <class Policy>
inline constexpr bool kOmitsEmpty = false;
template <class T>
inline constexpr bool kOmitsEmpty<OmitEmpty<T>> = true;

}  // namespace qst::models
