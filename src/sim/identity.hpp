// The two identity services: the platform's token endpoint and the Cloud Foundry
// token endpoint, and the check of access tokens on every other request.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sim/http.hpp"
#include "sim/util.hpp"

namespace sim {

enum class TokenKind { IAM, CF };
enum class AuthResult { Ok, Missing, Invalid, Expired };

struct IdentitySettings {
  std::string iamClientId;
  std::string iamClientSecret;
  std::string cfClientId = "cf";
  std::string cfClientSecret;
  std::string accountId;
  std::chrono::seconds lifetime{86400};
};

class Identity {
 public:
  Identity(IdentitySettings settings, Clock clock);

  // Tokens that a fresh sandbox starts with. The seed access tokens never expire and
  // the seed refresh tokens may be redeemed any number of times, so any number of
  // sandboxes can start from them; tokens issued by a refresh expire and rotate.
  const std::string& SeedAccess(TokenKind kind) const;
  const std::string& SeedRefresh(TokenKind kind) const;

  // Every pair issued by a refresh, in order: {"kind": "iam"|"cf", "access_token",
  // "refresh_token"}. Lets a test check that a stored access token and refresh token
  // came from one and the same answer.
  Json IssuedPairs() const;

  Reply HandleIamToken(const Call& call);
  Reply HandleCfToken(const Call& call);

  // Checks the Authorization values of a request. With `acceptCf` an access token of
  // the Cloud Foundry service is good as well.
  AuthResult Authorize(const Call& call, bool acceptCf) const;

 private:
  struct Access {
    TokenKind kind;
    bool seed;
    TimePoint expires;
  };
  struct Refresh {
    TokenKind kind;
    bool seed;
    bool used;
  };
  enum class Redeemed { Ok, Unknown, Used };

  std::string MakeAccessToken(TokenKind kind, TimePoint issued, TimePoint expires,
                              const std::string& jti) const;
  Redeemed Redeem(TokenKind kind, const std::string& token);
  std::pair<std::string, std::string> Issue(TokenKind kind);
  bool ClientMatches(const Call& call, const std::string& id, const std::string& secret) const;

  IdentitySettings settings_;
  Clock clock_;
  std::string seedAccess_[2];
  std::string seedRefresh_[2];
  mutable std::mutex mu_;
  std::vector<std::pair<TokenKind, std::pair<std::string, std::string>>> issued_;
  std::unordered_map<std::string, Access> access_;
  std::unordered_map<std::string, Refresh> refresh_;
};

}  // namespace sim
