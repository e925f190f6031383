// What the access tokens say about their holder. The tokens are JWTs; the
// second dot-separated part is Base64 (standard alphabet, padding restored)
// of a JSON object. A token that cannot be decoded gives an empty record.
#pragma once

#include <string>
#include <string_view>

#include "kit/core/json_writer.hpp"

namespace kit::configuration {

// Members "iam_id", "email", "account", "sub", "sub_type" of the identity token.
struct IAMTokenInfo {
  std::string IAMID;
  std::string Email;
  json::Value Account;  // the "account" member as given, null when absent
  std::string Subject;
  std::string SubjectType;
};

// Members "user_name", "email", "user_id" of the Cloud Foundry token.
struct UAATokenInfo {
  std::string Username;
  std::string Email;
  std::string UserGUID;
};

IAMTokenInfo DecodeIAMToken(std::string_view token);
UAATokenInfo DecodeUAAToken(std::string_view token);

}  // namespace kit::configuration
