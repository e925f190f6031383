/*
 * Converts configuration records to and from JSON through compile-time member lists: each record
 * type names its members and their JSON keys once, and that one list drives encoding, decoding and
 * the detection of unknown keys. Decoding matches keys exactly first and then without regard to
 * letter case, reports type mismatches with the dotted field path, and works on a copy so that a
 * failing decode leaves the record unchanged. Keys that match no field are kept in `raw` and
 * written back after the fields, so a rewrite keeps them.
 */
#include "kit/configuration/records.hpp"

#include <concepts>
#include <limits>
#include <map>
#include <type_traits>
#include <utility>

#include "kit/core/json_text.hpp"

namespace kit::configuration {
namespace {

// Marks a member that is left out when empty.
struct OmitEmpty {};

// The members of each record, in file order, as one call f(name, member, name,
// member, ...) where OmitEmpty{} may follow a member.
#define KIT_RECORD_FIELDS(Type)                          \
  template <class Self, class F>                         \
  requires std::same_as<std::remove_const_t<Self>, Type> \
  void fieldList(Self& r, F&& f)

// Each quoted name is the JSON key for the member that follows it, and the order here is the order
// in which the keys are written.
KIT_RECORD_FIELDS(Account) {
  f("GUID", r.GUID, "Name", r.Name, "Owner", r.Owner);
}

KIT_RECORD_FIELDS(ResourceGroup) {
  f("GUID", r.GUID, "Name", r.Name, "State", r.State, "Default", r.Default, "QuotaID", r.QuotaID);
}

KIT_RECORD_FIELDS(PluginRepo) {
  f("Name", r.Name, "URL", r.URL);
}

KIT_RECORD_FIELDS(QuotaFields) {
  // This record's keys are lowercase, and its guid is left out of the output when it is empty.
  f("guid", r.GUID, OmitEmpty{}, "name", r.Name, "memory_limit", r.MemoryLimit,
    "instance_memory_limit", r.InstanceMemoryLimit, "total_routes", r.TotalRoutes, "total_services",
    r.TotalServices, "non_basic_services_allowed", r.NonBasicServicesAllowed, "app_instance_limit",
    r.AppInstanceLimit);
}

KIT_RECORD_FIELDS(OrganizationFields) {
  f("GUID", r.GUID, "Name", r.Name, "QuotaDefinition", r.QuotaDefinition);
}

KIT_RECORD_FIELDS(SpaceFields) {
  f("GUID", r.GUID, "Name", r.Name, "AllowSSH", r.AllowSSH);
}

KIT_RECORD_FIELDS(SXConfigData) {
  f("APIEndpoint", r.APIEndpoint, "ConsoleEndpoint", r.ConsoleEndpoint, "Region", r.Region,
    "RegionID", r.RegionID, "RegionType", r.RegionType, "IAMEndpoint", r.IAMEndpoint, "IAMToken",
    r.IAMToken, "IAMRefreshToken", r.IAMRefreshToken, "Account", r.Account, "ResourceGroup",
    r.ResourceGroup, "PluginRepos", r.PluginRepos, "SSLDisabled", r.SSLDisabled, "Locale", r.Locale,
    "Trace", r.Trace, "ColorEnabled", r.ColorEnabled, "HTTPTimeout", r.HTTPTimeout,
    "CLIInfoEndpoint", r.CLIInfoEndpoint, "CheckCLIVersionDisabled", r.CheckCLIVersionDisabled,
    "UsageStatsDisabled", r.UsageStatsDisabled, "SDKVersion", r.SDKVersion, "UpdateCheckInterval",
    r.UpdateCheckInterval, "UpdateRetryCheckInterval", r.UpdateRetryCheckInterval,
    "UpdateNotificationInterval", r.UpdateNotificationInterval);
}

KIT_RECORD_FIELDS(CFConfigData) {
  f("ConfigVersion", r.ConfigVersion, "Target", r.Target, "APIVersion", r.APIVersion,
    "AuthorizationEndpoint", r.AuthorizationEndpoint, "LoggregatorEndpoint", r.LoggregatorEndpoint,
    "DopplerEndpoint", r.DopplerEndpoint, "UaaEndpoint", r.UaaEndpoint, "RoutingAPIEndpoint",
    r.RoutingAPIEndpoint, "AccessToken", r.AccessToken, "RefreshToken", r.RefreshToken,
    "UAAOAuthClient", r.UAAOAuthClient, "UAAOAuthClientSecret", r.UAAOAuthClientSecret,
    "SSHOAuthClient", r.SSHOAuthClient, "OrganizationFields", r.OrganizationFields, "SpaceFields",
    r.SpaceFields, "SSLDisabled", r.SSLDisabled, "AsyncTimeout", r.AsyncTimeout, "Trace", r.Trace,
    "ColorEnabled", r.ColorEnabled, "Locale", r.Locale, "PluginRepos", r.PluginRepos,
    "MinCLIVersion", r.MinCLIVersion, "MinRecommendedCLIVersion", r.MinRecommendedCLIVersion);
}

#undef KIT_RECORD_FIELDS

// Turns a record's list into one call per member: f(name, member) or, for one
// left out when empty, f(name, member, OmitEmpty{}).
template <class F>
struct PerMember {
  F& f;
  // The empty call ends the recursion once every name and member pair has been consumed.
  void operator()() {}
  template <class T, class... Rest>
  void operator()(const char* name, T& member, OmitEmpty omit, Rest&&... rest) {
    f(std::string_view(name), member, omit);
    (*this)(std::forward<Rest>(rest)...);
  }
  template <class T, class... Rest>
  void operator()(const char* name, T& member, Rest&&... rest) {
    f(std::string_view(name), member);
    (*this)(std::forward<Rest>(rest)...);
  }
};

template <class Self, class F>
requires requires(Self& r, PerMember<F> perMember) {
  // Only types with a fieldList overload satisfy this, which is exactly what the Record concept
  // tests.
  fieldList(r, perMember);
}
void fields(Self& r, F&& f) {
  fieldList(r, PerMember<F>{f});
}

template <class T>
concept Record = requires(T& r) {
  // fieldList accepts both const and non-const records, so the concept holds for both.
  fields(r, [](std::string_view, auto&, auto...) {});
};

template <class T>
struct IsOptionalVector : std::false_type {};
template <class T>
struct IsOptionalVector<std::optional<std::vector<T>>> : std::true_type {};

// Compares ASCII letters without regard to case and requires every other byte to be equal, so
// "guid" matches "GUID" but an accented letter matches only itself.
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
      // True when any trailing argument is OmitEmpty.
      constexpr bool omits = (std::is_same_v<decltype(flags), OmitEmpty> || ...);
      if constexpr (omits) {
        if (member.empty()) return;
      }
      object[std::string(name)] = encodeValue(member);
    });
    return object;
  } else if constexpr (IsOptionalVector<T>::value) {
    // An absent list is written as null and an empty one as [], so decoding tells the two apart
    // again.
    if (!value) return nullptr;
    json::Value array = json::Value::array();
    for (const auto& element : *value) array.push_back(encodeValue(element));
    return array;
  } else {
    // Strings, booleans and integers go straight into a JSON value.
    return json::Value(value);
  }
}

// The record's fields, then the members of `raw` that match no field.
template <class T>
json::Value toJSON(const T& record) {
  json::Value object = encodeValue(record);
  // A raw key that matches a field, even with different letter case, is skipped so that only the
  // field's current value is written; for example, raw "guid" is dropped when the record has
  // "GUID".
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

constexpr json::KindNames kDecodedKinds{"number", "string", "bool", "array", "object", "null"};

tl::unexpected<Error> mismatch(const json::Value& value, const std::string& path,
                               std::string_view type) {
  // An empty path means the top-level value, so the message names the record instead of a field.
  std::string target = path.empty() ? "a configuration record" : "field " + path;
  return Fail("json: cannot unmarshal " + std::string(json::KindName(value, kDecodedKinds)) +
                  " into " + target + " of type " + std::string(type),
              Error::Kind::Decode);
}

template <class T>
Status decodeValue(const json::Value& value, T& out, const std::string& path);

template <Record T>
Status decodeRecord(const json::Value& value, T& record, const std::string& path) {
  // A null record leaves every member as it was.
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
        // Only the first matching field takes the value.
        if (matched || !(fold ? equalFold(name, key) : name == key)) return;
        matched = true;
        // Nested paths are dotted, such as "Account.GUID", and mismatch puts them in its message.
        result = decodeValue(member, field,
                             path.empty() ? std::string(name) : path + "." + std::string(name));
      });
      // The first failing member ends the decode, and decodeInto then discards the partly filled
      // copy.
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
    // null clears the list to nullopt, unlike a scalar, which null leaves alone.
    if (value.is_null()) {
      out.reset();
      return {};
    }
    if (!value.is_array()) return mismatch(value, path, "list");
    typename T::value_type elements;
    for (const auto& element : value) {
      // Each element starts value-initialized and reports its errors under the list's own path.
      typename T::value_type::value_type decoded{};
      KIT_TRY(decodeValue(element, decoded, path));
      elements.push_back(std::move(decoded));
    }
    // The list is replaced only after every element has decoded.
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
      // Negative integers always fit; a non-negative one fits only up to 9223372036854775807, so
      // 9223372036854775808 is a mismatch, and so is 1.5.
      bool fits = value.is_number_integer() &&
                  (!value.is_number_unsigned() ||
                   value.get<std::uint64_t>() <=
                       static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
      if (!fits) return mismatch(value, path, "int");
      out = value.get<std::int64_t>();
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
      // Only a non-negative integer is accepted; -1 or 2.0 is a mismatch.
      if (!value.is_number_unsigned()) return mismatch(value, path, "uint");
      out = value.get<std::uint64_t>();
    } else {
      // This fires only when a member type with no branch above is instantiated, so such a type
      // fails to compile.
      static_assert(sizeof(T) == 0, "no decoding for this member type");
    }
    return {};
  }
}

// Decodes `bytes` into a copy of `record`; `record` changes only on success.
template <class T>
Result<json::Value> decodeInto(T& record, std::string_view bytes) {
  KIT_TRY_ASSIGN(auto object, ParseObject(bytes));
  // Decoding into a copy makes the change all or nothing.
  T copy = record;
  KIT_TRY(decodeRecord(object, copy, ""));
  record = std::move(copy);
  // The parsed object is returned so that callers can keep it as raw.
  return object;
}

}  // namespace

Result<json::Value> ParseObject(std::string_view bytes) {
  // The host accepts strings that are not valid Unicode (reading them as
  // U+FFFD), so such a file must not stop the plug-in.
  std::optional<std::string> repaired = json::ReplaceInvalidText(bytes);
  // The repaired copy is used only when some text was replaced, and it outlives the parse that
  // reads it.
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
  // A document that is just null loads as an empty record.
  if (value.is_null()) return json::Value::object();
  // Any other top-level value that is not an object, such as an array, is a decode error naming
  // the record.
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
  // std::map orders keys by byte value, and the pointers avoid copying each subtree before it is
  // sorted in turn.
  std::map<std::string, const json::Value*> sorted;
  for (const auto& [key, member] : value.items()) sorted[key] = &member;
  json::Value object = json::Value::object();
  for (const auto& [key, member] : sorted) object[key] = SortKeys(*member);
  return object;
}

std::string KitVersionText() {
  // A version of 0.0.0 gives "" instead of a dotted number.
  if (kKitVersionMajor == 0 && kKitVersionMinor == 0 && kKitVersionBuild == 0) return "";
  return std::to_string(kKitVersionMajor) + "." + std::to_string(kKitVersionMinor) + "." +
         std::to_string(kKitVersionBuild);
}

Result<std::string> SXConfigData::Marshal() {
  return json::Write(ToJSON(), 2);
}

Status SXConfigData::Unmarshal(std::string_view bytes) {
  // raw is assigned only when decoding succeeds, and it then holds the whole parsed object.
  KIT_TRY_ASSIGN(raw, decodeInto(*this, bytes));
  return {};
}

json::Value SXConfigData::ToJSON() const {
  return toJSON(*this);
}

Result<std::string> CFConfigData::Marshal() {
  // Every marshalled file records version 3, the only version Unmarshal keeps.
  ConfigVersion = 3;
  return json::Write(ToJSON(), 2);
}

Status CFConfigData::Unmarshal(std::string_view bytes) {
  KIT_TRY_ASSIGN(auto object, decodeInto(*this, bytes));
  // A ConfigVersion of, say, 2 decodes without error but resets the whole record to its defaults,
  // raw included, so nothing from that file is carried into the next write.
  if (ConfigVersion != 3) {
    *this = CFConfigData{};
    return {};
  }
  raw = std::move(object);
  return {};
}

json::Value CFConfigData::ToJSON() const {
  return toJSON(*this);
}

}  // namespace kit::configuration
