/*
 * Decodes the claims of the identity and Cloud Foundry tokens. claims pulls out and parses the
 * payload object, readString copies one string claim at a time, and each decoder returns a default
 * record as soon as any step fails, so callers never see a partly filled record.
 */
#include "kit/configuration/token_info.hpp"

#include <optional>
#include <vector>

#include "kit/core/split.hpp"
#include "kit/encoding/base64.hpp"

namespace kit::configuration {
namespace {

std::optional<json::Value> claims(std::string_view token) {
  const auto parts = Split(token, '.');
  // Fewer than three dot-separated parts means there is no payload; parts beyond the third are
  // ignored.
  if (parts.size() < 3) return std::nullopt;
  std::string payload(parts[1]);
  // Restores the stripped padding: a 22-character part gets "==" and a 23-character part gets "=".
  // A length with remainder 1 is passed on unchanged.
  if (payload.size() % 4 == 2) payload += "==";
  if (payload.size() % 4 == 3) payload += "=";
  auto decoded = encoding::Base64Decode(payload);
  if (!decoded) return std::nullopt;
  // Parsing without exceptions: text that is not JSON gives a discarded value, which is not an
  // object and so yields nullopt.
  json::Value object = json::Value::parse(*decoded, nullptr, false);
  if (!object.is_object()) return std::nullopt;
  return object;
}

// Reads a string member; false when present with another type.
bool readString(const json::Value& object, const char* name, std::string& out) {
  auto it = object.find(name);
  // An absent or null claim leaves `out` as it was and still counts as success.
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

IAMTokenInfo DecodeIAMToken(std::string_view token) {
  auto object = claims(token);
  if (!object) return {};
  IAMTokenInfo info;
  // One string claim of another type empties the whole record, not just that field.
  if (!readString(*object, "iam_id", info.IAMID) || !readString(*object, "email", info.Email) ||
      !readString(*object, "sub", info.Subject) ||
      !readString(*object, "sub_type", info.SubjectType)) {
    return {};
  }
  if (auto it = object->find("account"); it != object->end()) {
    // "account" may be an object or null; null is stored as null, the same as an absent member.
    if (!it->is_object() && !it->is_null()) return {};
    info.Account = *it;
  }
  return info;
}

UAATokenInfo DecodeUAAToken(std::string_view token) {
  auto object = claims(token);
  if (!object) return {};
  UAATokenInfo info;
  if (!readString(*object, "user_name", info.Username) ||
      !readString(*object, "email", info.Email) || !readString(*object, "user_id", info.UserGUID)) {
    return {};
  }
  return info;
}

}  // namespace kit::configuration
