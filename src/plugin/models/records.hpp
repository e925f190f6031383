// The records exchanged with the inventory service and the Quillstone data
// service. Member names are the records' own; the JSON key of each member is
// noted beside it. Decoding ignores unknown keys and leaves missing members
// empty; encoding writes the members in the order declared here (codec.hpp).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "kit/core/json_writer.hpp"
#include "plugin/models/nullable.hpp"
#include "plugin/models/timestamp.hpp"

namespace qst::models {

// Whatever JSON value arrived, kept as it is and written back unchanged; null
// when absent. Float literals may be held as kit::json::Raw (see ParseJSON).
using AnyJSON = kit::json::Value;

// ---- Deployments

struct Deployment {
  std::string ID;             // "id"
  std::string Name;           // "name"
  std::string Type;           // "type": the database type
  AnyJSON PlatformOptions;    // "platform_options"
  std::string Version;        // "version"
  std::string AdminUsername;  // "admin_username"
};

struct DeploymentWrapper {
  models::Deployment Deployment;  // "deployment"
};

// ---- Tasks

struct Task {
  std::string ID;                  // "id"
  std::string Description;         // "description"
  std::string Status;              // "status": "completed" and "failed" carry meaning
  std::string DeploymentID;        // "deployment_id"
  std::int64_t ProgressPercent{};  // "progress_percent"
  Timestamp CreatedAt;             // "created_at"
};

struct TaskWrapper {
  models::Task Task;  // "task"
};

struct Tasks {
  List<models::Task> Tasks;  // "tasks"
};

// The answer to a task lookup, on success and on failure alike.
struct TaskErrorWrapper {
  models::Task Task;   // "task"
  std::string Errors;  // "errors"
};

// Orders tasks newest first by CreatedAt (for std::sort; equal times keep no
// defined order).
struct TaskByDateDescending {
  bool operator()(const Task& a, const Task& b) const { return a.CreatedAt.After(b.CreatedAt); }
};

// ---- Backups

struct Backup {
  std::string ID;            // "id"
  std::string DeploymentID;  // "deployment_id"
  std::string Type;          // "type": "scheduled" marks scheduled backups
  std::string Status;        // "status"
  bool IsDownloadable{};     // "is_downloadable"
  bool IsRestorable{};       // "is_restorable"
  Timestamp CreatedAt;       // "created_at"
  std::string DownloadLink;  // "download_link"
};

struct BackupWrapper {
  models::Backup Backup;  // "backup"
};

struct Backups {
  List<models::Backup> Backups;  // "backups"
};

// Orders backups newest first by CreatedAt.
struct BackupByDateDescending {
  bool operator()(const Backup& a, const Backup& b) const { return a.CreatedAt.After(b.CreatedAt); }
};

// ---- Connections

struct Host {
  std::string Hostname;  // "hostname"
  std::int64_t Port{};   // "port"
};

struct Authentication {
  std::string Method;    // "method"
  std::string Username;  // "username"
  std::string Password;  // "password"
};

struct Certificate {
  std::string Name;               // "name"
  std::string CertificateBase64;  // "certificate_base64": the CA certificate
};

struct URIConnection {
  std::string Type;                                // "type"
  List<std::string> Composed;                      // "composed": ready-made connection URIs
  std::string Scheme;                              // "scheme"
  List<Host> Hosts;                                // "hosts"
  std::string Path;                                // "path"
  AnyJSON QueryOptions;                            // "query_options"
  models::Authentication Authentication;           // "authentication"
  std::optional<models::Certificate> Certificate;  // "certificate"
};

// The four database-specific sections carry the URIConnection keys at their own
// level. The embedded part is present as soon as any of its keys arrived, and
// an absent one writes none of its keys.
struct PostgresConnection {
  std::optional<models::URIConnection> URIConnection;
  std::string Database;  // "database"
};

struct RedissConnection {
  std::optional<models::URIConnection> URIConnection;
  std::int64_t Database{};  // "database": the database number
};

struct MongoConnection {
  std::optional<models::URIConnection> URIConnection;
};

struct AMQPSConnection {
  std::optional<models::URIConnection> URIConnection;
};

// Written as an empty object.
struct UnknownConnection {};

struct CLIConnection {
  std::string Type;                                // "type"
  List<std::string> Composed;                      // "composed": ready-made command lines
  TextMap Environment;                             // "environment": variables for the client
  std::string Bin;                                 // "bin": the client program
  List<List<std::string>> Arguments;               // "arguments": argument vectors
  std::optional<models::Certificate> Certificate;  // "certificate"
};

// Every member is left out of the JSON when absent.
struct Connection {
  std::optional<models::PostgresConnection> PostgresConnection;  // "postgres"
  std::optional<models::CLIConnection> CLIConnection;            // "cli"
  std::optional<models::URIConnection> GRPCConnection;           // "grpc"
  std::optional<models::RedissConnection> RedissConnection;      // "rediss"
  std::optional<models::URIConnection> HTTPSConnection;          // "https"
  std::optional<models::UnknownConnection> UnknownConnection;    // "unknown"
  std::optional<models::MongoConnection> MongoConnection;        // "mongodb"
  std::optional<models::AMQPSConnection> AMQPSConnection;        // "amqps"
};

struct ConnectionWrapper {
  models::Connection Connection;  // "connection"
};

// ---- Scaling groups

struct MemoryGroup {
  std::string Units;            // "units"
  std::int64_t AllocationMB{};  // "allocation_mb"
  std::int64_t MinimumMB{};     // "minimum_mb"
  std::int64_t StepSizeMB{};    // "step_size_mb"
  bool IsAdjustable{};          // "is_adjustable"
};

struct CPUGroup {
  std::string Units;               // "units"
  std::int64_t AllocationCount{};  // "allocation_count"
  std::int64_t MinimumCount{};     // "minimum_count"
  std::int64_t StepSizeCount{};    // "step_size_count"
  bool IsAdjustable{};             // "is_adjustable"
};

struct DiskGroup {
  std::string Units;            // "units"
  std::int64_t AllocationMB{};  // "allocation_mb"
  std::int64_t MinimumMB{};     // "minimum_mb"
  std::int64_t StepSizeMB{};    // "step_size_mb"
  bool IsAdjustable{};          // "is_adjustable"
};

struct Group {
  std::string ID;                     // "id"
  std::int64_t Count{};               // "count": members in the group
  std::optional<MemoryGroup> Memory;  // "memory"
  std::optional<CPUGroup> CPU;        // "cpu"
  std::optional<DiskGroup> Disk;      // "disk"
};

struct Groups {
  List<Group> Groups;  // "groups"
};

struct MemoryGroupSet {
  std::int64_t AllocationMB{};  // "allocation_mb"
};

struct CPUGroupSet {
  std::int64_t AllocationCount{};  // "allocation_count"
};

struct DiskGroupSet {
  std::int64_t AllocationMB{};  // "allocation_mb"
};

// Only the resources being changed are present; absent ones are left out.
struct GroupSet {
  std::optional<MemoryGroupSet> Memory;  // "memory"
  std::optional<CPUGroupSet> CPU;        // "cpu"
  std::optional<DiskGroupSet> Disk;      // "disk"
};

// The body of a scaling request.
struct SetGroup {
  GroupSet Group;  // "group"
};

// ---- Deployables

struct Version {
  std::string Version;  // "version"
  std::string Status;   // "status"
  bool IsPreferred{};   // "is_preferred"
};

struct Deployable {
  std::string Type;                // "type": the database type
  List<models::Version> Versions;  // "versions"
};

struct Deployables {
  List<Deployable> Deployables;  // "deployables"
};

// ---- Users and connection templates

// Absent members are left out; an empty text is still written.
struct User {
  std::optional<std::string> Username;  // "username"
  std::optional<std::string> Password;  // "password"
};

struct UserWrapper {
  models::User User;  // "user"
};

struct UserTemplateValues {
  std::string Password;         // "password"
  std::string CertificateRoot;  // "certificate_root"
};

// ---- IP allowlist

struct WhitelistIPAddress {
  std::optional<std::string> Description;  // "description"
  std::optional<std::string> Address;      // "address"
};

struct WhitelistIPAddressWrapper {
  models::WhitelistIPAddress WhitelistIPAddress;  // "ip_address"
};

// The list is left out of the JSON when empty.
struct WhitelistIPAddressListWrapper {
  List<models::WhitelistIPAddress> WhitelistIPAddresses;  // "ip_addresses"
};

// ---- Configuration

// A configuration change: setting name to its JSON value, passed through
// uninterpreted (values from ParseJSON keep their written form). Encoded as
// one object with the names in ascending byte order.
using ConfigurationSettings = std::map<std::string, kit::json::Value>;

// ---- Inventory

struct LastOperation {
  std::string Type;         // "type"
  std::string State;        // "state"
  std::string Description;  // "description"
  std::string UpdatedAt;    // "updated_at"
};

struct PlanHistory {
  std::string ResourcePlanID;  // "resource_plan_id"
  std::string StartData;       // "start_date"
};

// An inventory service instance. An empty CRN stands for no instance. Times
// are texts kept as received.
struct Resource {
  std::string AccountID;                  // "account_id"
  std::int64_t CreateTime{};              // "create_time"
  std::string CreatedAt;                  // "created_at"
  std::string CRN;                        // "crn"
  std::string DashboardURL;               // "dashboard_url"
  std::string DeletedAt;                  // "deleted_at"
  std::string GUID;                       // "guid"
  std::string ID;                         // "id"
  models::LastOperation LastOperation;    // "last_operation"
  std::string Name;                       // "name"
  List<models::PlanHistory> PlanHistory;  // "plan_history"
  std::string RegionID;                   // "region_id"
  std::string ResourceAliasesURL;         // "resource_aliases_url"
  std::string ResourceBindingsURL;        // "resource_bindings_url"
  std::string ResourceGroupID;            // "resource_group_id"
  std::string ResourceID;                 // "resource_id"
  std::string ResourceKeysURL;            // "resource_keys_url"
  std::string ResourcePlanID;             // "resource_plan_id"
  std::string State;                      // "state"
  std::string Type;                       // "type"
  std::string UpdatedAt;                  // "updated_at"
};

struct ResourcesResponse {
  std::int64_t RowsCount{};  // "rows_count"
  std::string NextURL;       // "next_url": path and query of the next page, "" on the last
  List<Resource> Resources;  // "resources"
};

// The inventory service's error body, also an error value.
struct InventoryError {
  std::string ErrorCode;      // "error_code"
  std::string Message;        // "message"
  std::int64_t StatusCode{};  // "status_code"
  std::string TransactionID;  // "transaction_id"

  // No error only when all four members are empty.
  bool IsEmpty() const {
    return ErrorCode.empty() && Message.empty() && StatusCode == 0 && TransactionID.empty();
  }
  // "Error response from server. Status code: <code>; message: <message>."
  std::string Text() const {
    return "Error response from server. Status code: " + std::to_string(StatusCode) +
           "; message: " + Message + ".";
  }
};

}  // namespace qst::models
