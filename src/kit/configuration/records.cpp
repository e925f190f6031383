#include "kit/configuration/records.hpp"

#include <concepts>
#include <limits>
#include <map>
#include <type_traits>

#include "kit/core/json_text.hpp"

namespace kit::configuration {
namespace {

// Marks a member that is left out when empty.
struct OmitEmpty {};

// The members of each record, in file order: f(name, member[, OmitEmpty{}]).
#define KIT_RECORD_FIELDS(Type)                          \
  template <class Self, class F>                         \
  requires std::same_as<std::remove_const_t<Self>, Type> \
  void fields(Self& r, F&& f)

KIT_RECORD_FIELDS(Account) {
  f("GUID", r.GUID);
  f("Name", r.Name);
  f("Owner", r.Owner);
}

KIT_RECORD_FIELDS(ResourceGroup) {
  f("GUID", r.GUID);
  f("Name", r.Name);
  f("State", r.State);
  f("Default", r.Default);
  f("QuotaID", r.QuotaID);
}

KIT_RECORD_FIELDS(PluginRepo) {
  f("Name", r.Name);
  f("URL", r.URL);
}

KIT_RECORD_FIELDS(QuotaFields) {
  f("guid", r.GUID, OmitEmpty{});
  f("name", r.Name);
  f("memory_limit", r.MemoryLimit);
  f("instance_memory_limit", r.InstanceMemoryLimit);
  f("total_routes", r.TotalRoutes);
  f("total_services", r.TotalServices);
  f("non_basic_services_allowed", r.NonBasicServicesAllowed);
  f("app_instance_limit", r.AppInstanceLimit);
}

KIT_RECORD_FIELDS(OrganizationFields) {
  f("GUID", r.GUID);
  f("Name", r.Name);
  f("QuotaDefinition", r.QuotaDefinition);
}

KIT_RECORD_FIELDS(SpaceFields) {
  f("GUID", r.GUID);
  f("Name", r.Name);
  f("AllowSSH", r.AllowSSH);
}

KIT_RECORD_FIELDS(SXConfigData) {
  f("APIEndpoint", r.APIEndpoint);
  f("ConsoleEndpoint", r.ConsoleEndpoint);
  f("Region", r.Region);
  f("RegionID", r.RegionID);
  f("RegionType", r.RegionType);
  f("IAMEndpoint", r.IAMEndpoint);
  f("IAMToken", r.IAMToken);
  f("IAMRefreshToken", r.IAMRefreshToken);
  f("Account", r.Account);
  f("ResourceGroup", r.ResourceGroup);
  f("PluginRepos", r.PluginRepos);
  f("SSLDisabled", r.SSLDisabled);
  f("Locale", r.Locale);
  f("Trace", r.Trace);
  f("ColorEnabled", r.ColorEnabled);
  f("HTTPTimeout", r.HTTPTimeout);
  f("CLIInfoEndpoint", r.CLIInfoEndpoint);
  f("CheckCLIVersionDisabled", r.CheckCLIVersionDisabled);
  f("UsageStatsDisabled", r.UsageStatsDisabled);
  f("SDKVersion", r.SDKVersion);
  f("UpdateCheckInterval", r.UpdateCheckInterval);
  f("UpdateRetryCheckInterval", r.UpdateRetryCheckInterval);
  f("UpdateNotificationInterval", r.UpdateNotificationInterval);
}

KIT_RECORD_FIELDS(CFConfigData) {
  f("ConfigVersion", r.ConfigVersion);
  f("Target", r.Target);
  f("APIVersion", r.APIVersion);
  f("AuthorizationEndpoint", r.AuthorizationEndpoint);
  f("LoggregatorEndpoint", r.LoggregatorEndpoint);
  f("DopplerEndpoint", r.DopplerEndpoint);
  f("UaaEndpoint", r.UaaEndpoint);
  f("RoutingAPIEndpoint", r.RoutingAPIEndpoint);
  f("AccessToken", r.AccessToken);
  f("RefreshToken", r.RefreshToken);
  f("UAAOAuthClient", r.UAAOAuthClient);
  f("UAAOAuthClientSecret", r.UAAOAuthClientSecret);
  f("SSHOAuthClient", r.SSHOAuthClient);
  f("OrganizationFields", r.OrganizationFields);
  f("SpaceFields", r.SpaceFields);
  f("SSLDisabled", r.SSLDisabled);
  f("AsyncTimeout", r.AsyncTimeout);
  f("Trace", r.Trace);
  f("ColorEnabled", r.ColorEnabled);
  f("Locale", r.Locale);
  f("PluginRepos", r.PluginRepos);
  f("MinCLIVersion", r.MinCLIVersion);
  f("MinRecommendedCLIVersion", r.MinRecommendedCLIVersion);
}

#undef KIT_RECORD_FIELDS

template <class T>
concept Record = requires(T& r) {
  fields(r, [](std::string_view, auto&, auto...) {});
};

template <class T>
struct IsOptionalVector : std::false_type {};
template <class T>
struct IsOptionalVector<std::optional<std::vector<T>>> : std::true_type {};

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// --- encoding ---

template <class T>
json::Value encodeValue(const T& value) {
  if constexpr (Record<T>) {
    json::Value object = json::Value::object();
    fields(value, [&](std::string_view name, const auto& member, auto... flags) {
      constexpr bool omitEmpty = (std::is_same_v<decltype(flags), OmitEmpty> || ...);
      if constexpr (omitEmpty) {
        if (member.empty()) return;
      }
      object[std::string(name)] = encodeValue(member);
    });
    return object;
  } else if constexpr (IsOptionalVector<T>::value) {
    if (!value) return nullptr;
    json::Value array = json::Value::array();
    for (const auto& element : *value) array.push_back(encodeValue(element));
    return array;
  } else {
    return json::Value(value);
  }
}

// The record's fields, then the members of `raw` that match no field.
template <class T>
json::Value toJSON(const T& record) {
  json::Value object = encodeValue(record);
  for (const auto& item : record.raw.items()) {
    // Named references: lambdas cannot capture structured bindings on every compiler.
    const std::string& key = item.key();
    const json::Value& member = item.value();
    bool known = false;
    fields(record, [&](std::string_view name, const auto&, auto...) {
      known = known || equalFold(name, key);
    });
    if (!known) object[key] = member;
  }
  return object;
}

// --- decoding ---

std::string jsonKind(const json::Value& value) {
  if (value.is_string()) return "string";
  if (value.is_number()) return "number";
  if (value.is_boolean()) return "bool";
  if (value.is_array()) return "array";
  if (value.is_object()) return "object";
  return "null";
}

tl::unexpected<Error> mismatch(const json::Value& value, const std::string& path,
                               std::string_view type) {
  std::string target = path.empty() ? "a configuration record" : "field " + path;
  return Fail("json: cannot unmarshal " + jsonKind(value) + " into " + target + " of type " +
                  std::string(type),
              Error::Kind::Decode);
}

template <class T>
Status decodeValue(const json::Value& value, T& out, const std::string& path);

template <Record T>
Status decodeRecord(const json::Value& value, T& record, const std::string& path) {
  if (value.is_null()) return {};
  if (!value.is_object()) return mismatch(value, path, "object");
  for (const auto& item : value.items()) {
    const std::string& key = item.key();
    const json::Value& member = item.value();
    // An exact name wins over one that differs only in letter case.
    for (bool fold : {false, true}) {
      bool matched = false;
      Status result;
      fields(record, [&](std::string_view name, auto& field, auto...) {
        if (matched || !(fold ? equalFold(name, key) : name == key)) return;
        matched = true;
        result = decodeValue(member, field,
                             path.empty() ? std::string(name) : path + "." + std::string(name));
      });
      if (!result) return result;
      if (matched) break;
    }
  }
  return {};
}

template <class T>
Status decodeValue(const json::Value& value, T& out, const std::string& path) {
  if constexpr (Record<T>) {
    return decodeRecord(value, out, path);
  } else if constexpr (IsOptionalVector<T>::value) {
    if (value.is_null()) {
      out.reset();
      return {};
    }
    if (!value.is_array()) return mismatch(value, path, "list");
    typename T::value_type elements;
    for (const auto& element : value) {
      typename T::value_type::value_type decoded{};
      KIT_TRY(decodeValue(element, decoded, path));
      elements.push_back(std::move(decoded));
    }
    out = std::move(elements);
    return {};
  } else {
    if (value.is_null()) return {};  // null leaves the member as it was
    if constexpr (std::is_same_v<T, std::string>) {
      if (!value.is_string()) return mismatch(value, path, "string");
      out = value.get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!value.is_boolean()) return mismatch(value, path, "bool");
      out = value.get<bool>();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      bool fits = value.is_number_integer() &&
                  (!value.is_number_unsigned() ||
                   value.get<std::uint64_t>() <=
                       static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
      if (!fits) return mismatch(value, path, "int");
      out = value.get<std::int64_t>();
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
      if (!value.is_number_unsigned()) return mismatch(value, path, "uint");
      out = value.get<std::uint64_t>();
    } else {
      static_assert(sizeof(T) == 0, "no decoding for this member type");
    }
    return {};
  }
}

// Decodes `bytes` into a copy of `record`; `record` changes only on success.
template <class T>
Result<json::Value> decodeInto(T& record, std::string_view bytes) {
  auto object = ParseObject(bytes);
  if (!object) return Fail(object.error());
  T copy = record;
  KIT_TRY(decodeRecord(*object, copy, ""));
  record = std::move(copy);
  return object;
}

}  // namespace

Result<json::Value> ParseObject(std::string_view bytes) {
  // The host accepts strings that are not valid Unicode (reading them as
  // U+FFFD), so such a file must not stop the plug-in.
  std::optional<std::string> repaired = json::ReplaceInvalidText(bytes);
  if (repaired) bytes = *repaired;
  json::Value value;
  try {
    value = json::Value::parse(bytes);
  } catch (const json::Value::exception& error) {
    std::string message = error.what();
    // "[json.exception.parse_error.101] parse error at ..." -> "parse error at ..."
    if (!message.empty() && message.front() == '[') {
      std::size_t end = message.find("] ");
      if (end != std::string::npos) message.erase(0, end + 2);
    }
    return Fail(std::move(message), Error::Kind::Decode);
  }
  if (value.is_null()) return json::Value::object();
  if (!value.is_object()) return mismatch(value, "", "object");
  return value;
}

json::Value SortKeys(const json::Value& value) {
  if (value.is_array()) {
    json::Value array = json::Value::array();
    for (const auto& element : value) array.push_back(SortKeys(element));
    return array;
  }
  if (!value.is_object()) return value;
  std::map<std::string, const json::Value*> sorted;
  for (const auto& [key, member] : value.items()) sorted[key] = &member;
  json::Value object = json::Value::object();
  for (const auto& [key, member] : sorted) object[key] = SortKeys(*member);
  return object;
}

std::string KitVersionText() {
  if (kKitVersionMajor == 0 && kKitVersionMinor == 0 && kKitVersionBuild == 0) return "";
  return std::to_string(kKitVersionMajor) + "." + std::to_string(kKitVersionMinor) + "." +
         std::to_string(kKitVersionBuild);
}

Result<std::string> SXConfigData::Marshal() {
  return json::Write(ToJSON(), 2);
}

Status SXConfigData::Unmarshal(std::string_view bytes) {
  auto object = decodeInto(*this, bytes);
  if (!object) return Fail(object.error());
  raw = std::move(*object);
  return {};
}

json::Value SXConfigData::ToJSON() const {
  return toJSON(*this);
}

Result<std::string> CFConfigData::Marshal() {
  ConfigVersion = 3;
  return json::Write(ToJSON(), 2);
}

Status CFConfigData::Unmarshal(std::string_view bytes) {
  auto object = decodeInto(*this, bytes);
  if (!object) return Fail(object.error());
  if (ConfigVersion != 3) {
    *this = CFConfigData{};
    return {};
  }
  raw = std::move(*object);
  return {};
}

json::Value CFConfigData::ToJSON() const {
  return toJSON(*this);
}

}  // namespace kit::configuration
