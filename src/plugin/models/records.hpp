// The records exchanged with the inventory service and the Quillstone data
// service. Member names are the records' own; their JSON keys and the order
// they are written in are listed once, in record_fields.hpp. Decoding ignores
// unknown keys and leaves missing members empty (codec.hpp).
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

// A text member of a request body: left out when absent, written when empty.
using OptionalText = std::optional<std::string>;

// ---- Deployments

struct Deployment {
  std::string ID;
  std::string Name;
  std::string Type;  // the database type
  AnyJSON PlatformOptions;
  std::string Version;
  std::string AdminUsername;
};

struct DeploymentWrapper {
  models::Deployment Deployment;
};

// ---- Tasks

struct Task {
  std::string ID;
  std::string Description;
  std::string Status;  // "completed" and "failed" carry meaning
  std::string DeploymentID;
  std::int64_t ProgressPercent{};
  Timestamp CreatedAt;
};

struct TaskWrapper {
  models::Task Task;
};

struct Tasks {
  List<models::Task> Tasks;
};

// The answer to a task lookup, on success and on failure alike.
struct TaskErrorWrapper {
  models::Task Task;
  std::string Errors;
};

// Orders tasks newest first by CreatedAt (for std::sort; equal times keep no
// defined order).
struct TaskByDateDescending {
  bool operator()(const Task& a, const Task& b) const { return a.CreatedAt.After(b.CreatedAt); }
};

// ---- Backups

struct Backup {
  std::string ID;
  std::string DeploymentID;
  std::string Type;  // "scheduled" marks scheduled backups
  std::string Status;
  bool IsDownloadable{};
  bool IsRestorable{};
  Timestamp CreatedAt;
  std::string DownloadLink;
};

struct BackupWrapper {
  models::Backup Backup;
};

struct Backups {
  List<models::Backup> Backups;
};

// Orders backups newest first by CreatedAt.
struct BackupByDateDescending {
  bool operator()(const Backup& a, const Backup& b) const { return a.CreatedAt.After(b.CreatedAt); }
};

// ---- Connections

struct Host {
  std::string Hostname;
  std::int64_t Port{};
};

struct Authentication {
  std::string Method;
  std::string Username;
  std::string Password;
};

struct Certificate {
  std::string Name;
  std::string CertificateBase64;  // the CA certificate
};

struct URIConnection {
  std::string Type;
  List<std::string> Composed;  // ready-made connection URIs
  std::string Scheme;
  List<Host> Hosts;
  std::string Path;
  AnyJSON QueryOptions;
  models::Authentication Authentication;
  std::optional<models::Certificate> Certificate;
};

// The four database-specific sections carry the URIConnection keys at their own
// level. The embedded part is present as soon as any of its keys arrived, and
// an absent one writes none of its keys.
struct PostgresConnection {
  std::optional<models::URIConnection> URIConnection;
  std::string Database;
};

struct RedissConnection {
  std::optional<models::URIConnection> URIConnection;
  std::int64_t Database{};  // the database number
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
  std::string Type;
  List<std::string> Composed;         // ready-made command lines
  TextMap Environment;                // variables for the client
  std::string Bin;                    // the client program
  List<List<std::string>> Arguments;  // argument vectors
  std::optional<models::Certificate> Certificate;
};

// Every member is left out of the JSON when absent.
struct Connection {
  std::optional<models::PostgresConnection> PostgresConnection;
  std::optional<models::CLIConnection> CLIConnection;
  std::optional<models::URIConnection> GRPCConnection;
  std::optional<models::RedissConnection> RedissConnection;
  std::optional<models::URIConnection> HTTPSConnection;
  std::optional<models::UnknownConnection> UnknownConnection;
  std::optional<models::MongoConnection> MongoConnection;
  std::optional<models::AMQPSConnection> AMQPSConnection;
};

struct ConnectionWrapper {
  models::Connection Connection;
};

// ---- Scaling groups

struct MemoryGroup {
  std::string Units;
  std::int64_t AllocationMB{};
  std::int64_t MinimumMB{};
  std::int64_t StepSizeMB{};
  bool IsAdjustable{};
};

struct CPUGroup {
  std::string Units;
  std::int64_t AllocationCount{};
  std::int64_t MinimumCount{};
  std::int64_t StepSizeCount{};
  bool IsAdjustable{};
};

// Disk is allotted as memory is, in megabytes.
using DiskGroup = MemoryGroup;

struct Group {
  std::string ID;
  std::int64_t Count{};  // members in the group
  std::optional<MemoryGroup> Memory;
  std::optional<CPUGroup> CPU;
  std::optional<DiskGroup> Disk;
};

struct Groups {
  List<Group> Groups;
};

struct MemoryGroupSet {
  std::int64_t AllocationMB{};
};

struct CPUGroupSet {
  std::int64_t AllocationCount{};
};

using DiskGroupSet = MemoryGroupSet;

// Only the resources being changed are present; absent ones are left out.
struct GroupSet {
  std::optional<MemoryGroupSet> Memory;
  std::optional<CPUGroupSet> CPU;
  std::optional<DiskGroupSet> Disk;
};

// The body of a scaling request.
struct SetGroup {
  GroupSet Group;
};

// ---- Deployables

struct Version {
  std::string Version;
  std::string Status;
  bool IsPreferred{};
};

struct Deployable {
  std::string Type;  // the database type
  List<models::Version> Versions;
};

struct Deployables {
  List<Deployable> Deployables;
};

// ---- Users and connection templates

struct User {
  OptionalText Username;
  OptionalText Password;
};

struct UserWrapper {
  models::User User;
};

struct UserTemplateValues {
  std::string Password;
  std::string CertificateRoot;
};

// ---- IP allowlist

struct WhitelistIPAddress {
  OptionalText Description;
  OptionalText Address;
};

struct WhitelistIPAddressWrapper {
  models::WhitelistIPAddress WhitelistIPAddress;
};

// The list is left out of the JSON when empty.
struct WhitelistIPAddressListWrapper {
  List<models::WhitelistIPAddress> WhitelistIPAddresses;
};

// ---- Configuration

// A configuration change: setting name to its JSON value, passed through
// uninterpreted (values from ParseJSON keep their written form). Encoded as
// one object with the names in ascending byte order.
using ConfigurationSettings = std::map<std::string, kit::json::Value>;

// ---- Inventory

struct LastOperation {
  std::string Type;
  std::string State;
  std::string Description;
  std::string UpdatedAt;
};

struct PlanHistory {
  std::string ResourcePlanID;
  std::string StartData;
};

// An inventory service instance. An empty CRN stands for no instance. Times
// are texts kept as received.
struct Resource {
  std::string AccountID;
  std::int64_t CreateTime{};
  std::string CreatedAt;
  std::string CRN;
  std::string DashboardURL;
  std::string DeletedAt;
  std::string GUID;
  std::string ID;
  models::LastOperation LastOperation;
  std::string Name;
  List<models::PlanHistory> PlanHistory;
  std::string RegionID;
  std::string ResourceAliasesURL;
  std::string ResourceBindingsURL;
  std::string ResourceGroupID;
  std::string ResourceID;
  std::string ResourceKeysURL;
  std::string ResourcePlanID;
  std::string State;
  std::string Type;
  std::string UpdatedAt;
};

struct ResourcesResponse {
  std::int64_t RowsCount{};
  std::string NextURL;  // path and query of the next page, "" on the last
  List<Resource> Resources;
};

// The inventory service's error body, also an error value.
struct InventoryError {
  std::string ErrorCode;
  std::string Message;
  std::int64_t StatusCode{};
  std::string TransactionID;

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
