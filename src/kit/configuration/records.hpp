// The records of the host tool's two configuration files. Members are written
// in field order under the field names shown in the comments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/configuration/persistor.hpp"
#include "kit/core/json_writer.hpp"

namespace kit::configuration {

struct Account {
  std::string GUID;
  std::string Name;
  std::string Owner;
};

// Not stored as such: built from "RegionID", "Region" and "RegionType".
struct Region {
  std::string ID;
  std::string Name;
  std::string Type;
};

struct ResourceGroup {
  std::string GUID;
  std::string Name;
  std::string State;
  bool Default = false;
  std::string QuotaID;
};

struct PluginRepo {
  std::string Name;
  std::string URL;
};

// "QuotaDefinition": "guid" (left out when empty), "name", "memory_limit",
// "instance_memory_limit", "total_routes", "total_services",
// "non_basic_services_allowed", "app_instance_limit".
struct QuotaFields {
  std::string GUID;
  std::string Name;
  std::int64_t MemoryLimit = 0;
  std::int64_t InstanceMemoryLimit = 0;
  std::int64_t TotalRoutes = 0;
  std::int64_t TotalServices = 0;
  bool NonBasicServicesAllowed = false;
  std::int64_t AppInstanceLimit = 0;
};

struct OrganizationFields {
  std::string GUID;
  std::string Name;
  QuotaFields QuotaDefinition;
};

struct SpaceFields {
  std::string GUID;
  std::string Name;
  bool AllowSSH = false;
};

// Decoding of both records is lenient: members missing from the file keep
// their value, members the record does not know are kept only in `raw`. A file
// that is not JSON, is not an object, or has a member of the wrong type fails
// to decode and leaves the record unchanged.
//
// Marshal writes every field in order (two-space indent) followed by the
// members of `raw` that the record does not know, so nothing the host wrote is
// dropped by a whole-record save.

struct SXConfigData : DataInterface {
  std::string APIEndpoint;
  std::string ConsoleEndpoint;
  std::string Region;
  std::string RegionID;
  std::string RegionType;
  std::string IAMEndpoint;
  std::string IAMToken;
  std::string IAMRefreshToken;
  configuration::Account Account;
  configuration::ResourceGroup ResourceGroup;
  std::optional<std::vector<PluginRepo>> PluginRepos;  // nullopt: JSON null
  bool SSLDisabled = false;
  std::string Locale;
  std::string Trace;
  std::string ColorEnabled;
  std::int64_t HTTPTimeout = 0;  // seconds
  std::string CLIInfoEndpoint;
  bool CheckCLIVersionDisabled = false;
  bool UsageStatsDisabled = false;
  std::string SDKVersion;
  std::int64_t UpdateCheckInterval = 0;  // nanoseconds
  std::int64_t UpdateRetryCheckInterval = 0;
  std::int64_t UpdateNotificationInterval = 0;

  // Every top-level member as read from the file (an object; empty when
  // nothing was read).
  json::Value raw = json::Value::object();

  Result<std::string> Marshal() override;
  // Fills the fields, then `raw` with the whole object.
  Status Unmarshal(std::string_view bytes) override;
  // The record as one JSON object: the fields in order, then unknown members of `raw`.
  json::Value ToJSON() const;
};

struct CFConfigData : DataInterface {
  std::int64_t ConfigVersion = 0;
  std::string Target;
  std::string APIVersion;
  std::string AuthorizationEndpoint;
  std::string LoggregatorEndpoint;
  std::string DopplerEndpoint;
  std::string UaaEndpoint;
  std::string RoutingAPIEndpoint;
  std::string AccessToken;
  std::string RefreshToken;
  std::string UAAOAuthClient;
  std::string UAAOAuthClientSecret;
  std::string SSHOAuthClient;
  configuration::OrganizationFields OrganizationFields;
  configuration::SpaceFields SpaceFields;
  bool SSLDisabled = false;
  std::uint64_t AsyncTimeout = 0;
  std::string Trace;
  std::string ColorEnabled;
  std::string Locale;
  std::optional<std::vector<PluginRepo>> PluginRepos;
  std::string MinCLIVersion;
  std::string MinRecommendedCLIVersion;

  json::Value raw = json::Value::object();

  // Sets ConfigVersion to 3, then encodes.
  Result<std::string> Marshal() override;
  // Only ConfigVersion 3 is understood: for any other version every field is
  // reset to empty and `raw` emptied (the file counts as empty).
  Status Unmarshal(std::string_view bytes) override;
  json::Value ToJSON() const;
};

// The kit's version, written into "SDKVersion" by whole-record saves.
inline constexpr int kKitVersionMajor = 0;
inline constexpr int kKitVersionMinor = 2;
inline constexpr int kKitVersionBuild = 0;
// "major.minor.build", or "" when all three are zero.
std::string KitVersionText();

// A copy of `value` with the members of every object, at every depth, in
// byte order of their names.
json::Value SortKeys(const json::Value& value);

// Parses a JSON object (null counts as an empty object). Strings that are not
// valid Unicode are read with U+FFFD in place of the invalid parts
// (json::ReplaceInvalidText). Kind Decode on failure.
Result<json::Value> ParseObject(std::string_view bytes);

}  // namespace kit::configuration
