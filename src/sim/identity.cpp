/*
 * Implements the two token endpoints and the access-token check. All three share one in-memory
 * store guarded by mu_: access_ maps each known access token to its kind and expiry, refresh_ maps
 * each refresh token to its kind and whether it was spent, and issued_ keeps every issued pair in
 * order. The constructor registers one seed access token and one seed refresh token per kind. A
 * token request passes the method check, ClientMatches, the form fields and Redeem, and only then
 * reaches Issue, which mints and stores a fresh pair. Authorize later looks bearer tokens up in
 * access_ against the injected clock.
 */
#include "sim/identity.hpp"

#include "sim/util.hpp"

namespace sim {

namespace {

// Fixed identity written into every token payload, so seed and issued tokens all describe one
// user.
constexpr const char* kUserEmail = "sim.user@example.com";
constexpr const char* kIamId = "IAM-sim-0001";
constexpr const char* kCfUserId = "7d1a0c8e-52f4-4d1b-9c4e-5a2f3e9b6c01";

// Array slot of a kind in seedAccess_ and seedRefresh_: IAM is 0 and any other kind is 1.
int Index(TokenKind kind) {
  return kind == TokenKind::IAM ? 0 : 1;
}

// Whole seconds since the clock's epoch, truncated, as used for iat, exp and expiration.
long long EpochSeconds(TimePoint t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Error body of the IAM endpoint. errorDetails appears only when details is non-empty, and each
// answer gets a fresh random transactionId.
Reply IamError(int status, const std::string& code, const std::string& message,
               const std::string& details) {
  Json body{{"errorCode", code}, {"errorMessage", message}};
  if (!details.empty()) body["errorDetails"] = details;
  body["context"] = Json{{"transactionId", "sim-" + RandomHex(8)}};
  return JsonReply(status, body);
}

// Error body of the CF endpoint in OAuth style: an error code plus a description.
Reply UaaError(int status, const std::string& code, const std::string& description) {
  return JsonReply(status, Json{{"error", code}, {"error_description", description}});
}

// Value of the first form field named `name`, with *present telling whether the field exists. A
// missing field and an empty one both return an empty string, so callers that test the returned
// text treat them alike.
std::string FormValue(const std::vector<std::pair<std::string, std::string>>& form,
                      std::string_view name, bool* present) {
  for (const auto& [key, value] : form) {
    if (key == name) {
      *present = true;
      return value;
    }
  }
  *present = false;
  return "";
}

}  // namespace

// Registers the seed tokens. Their access entries expire at TimePoint::max, so Authorize accepts
// them however far the clock is advanced, whatever exp the payload carries. Their refresh entries
// are marked seed, so Redeem never spends them.
Identity::Identity(IdentitySettings settings, Clock clock)
    : settings_(std::move(settings)), clock_(std::move(clock)) {
  // A fixed issue time, so a seed token's text depends only on its kind and the settings, and is
  // the same in every run with equal settings.
  const TimePoint epochOfSeeds = TimePoint{} + std::chrono::seconds(1704067200);  // 2024-01-01
  for (TokenKind kind : {TokenKind::IAM, TokenKind::CF}) {
    const int i = Index(kind);
    // The payload's exp lies 3650 days after the issue time; only the map entry below decides
    // whether the token has expired.
    seedAccess_[i] =
        MakeAccessToken(kind, epochOfSeeds, epochOfSeeds + std::chrono::hours(24 * 3650),
                        i == 0 ? "seed-iam" : "seed-cf");
    seedRefresh_[i] = i == 0 ? "sim-iam-refresh-seed" : "sim-cf-refresh-seed";
    access_[seedAccess_[i]] = Access{kind, true, TimePoint::max()};
    refresh_[seedRefresh_[i]] = Refresh{kind, true, false};
  }
}

const std::string& Identity::SeedAccess(TokenKind kind) const {
  return seedAccess_[Index(kind)];
}
const std::string& Identity::SeedRefresh(TokenKind kind) const {
  return seedRefresh_[Index(kind)];
}

std::string Identity::MakeAccessToken(TokenKind kind, TimePoint issued, TimePoint expires,
                                      const std::string& jti) const {
  // Shaped like a signed web token: header, payload and signature, so that readers of
  // the payload (user name, e-mail, account) find what they expect.
  const long long iat = EpochSeconds(issued);
  const long long exp = EpochSeconds(expires);
  Json header{{"kid", "sim"}, {"alg", "RS256"}};
  Json payload;
  // The IAM payload carries the account id and IAM client id from the settings; the CF payload
  // carries the CF client id and its scope as a list. The third token part is computed from the
  // payload text alone, so the whole token is fixed by kind, times, jti and settings.
  if (kind == TokenKind::IAM) {
    payload = Json{{"iam_id", kIamId},
                   {"id", kIamId},
                   {"realmid", "IAM"},
                   {"jti", jti},
                   {"name", "Sim User"},
                   {"email", kUserEmail},
                   {"sub", kUserEmail},
                   {"sub_type", "user"},
                   {"account", Json{{"valid", true}, {"bss", settings_.accountId}}},
                   {"iat", iat},
                   {"exp", exp},
                   {"scope", "ibm openid"},
                   {"client_id", settings_.iamClientId}};
  } else {
    payload =
        Json{{"jti", jti},
             {"sub", kCfUserId},
             {"scope", Json::array({"cloud_controller.read", "cloud_controller.write", "openid"})},
             {"client_id", settings_.cfClientId},
             {"grant_type", "refresh_token"},
             {"user_id", kCfUserId},
             {"user_name", kUserEmail},
             {"email", kUserEmail},
             {"origin", "uaa"},
             {"iat", iat},
             {"exp", exp}};
  }
  // Seeds are the same in every run; issued tokens are unique through their jti.
  return Base64Encode(header.dump(), false) + "." + Base64Encode(payload.dump(), false) + "." +
         StableHex(payload.dump(), 48);
}

// Checks and spends a refresh token under the lock. A token of the other kind counts as Unknown,
// so an IAM refresh token is refused at the CF endpoint and vice versa. Seeds succeed every time
// without being marked. An issued token succeeds once, is marked used, and gives Used from then
// on.
Identity::Redeemed Identity::Redeem(TokenKind kind, const std::string& token) {
  std::lock_guard lock(mu_);
  auto it = refresh_.find(token);
  if (it == refresh_.end() || it->second.kind != kind) return Redeemed::Unknown;
  if (it->second.seed) return Redeemed::Ok;
  if (it->second.used) return Redeemed::Used;
  it->second.used = true;
  return Redeemed::Ok;
}

// Mints an access token with a random jti and a refresh token with a random suffix, both built
// before the lock is taken. It then registers them in access_ and refresh_ and appends them to
// issued_, so IssuedPairs can show which two belong together. The access entry expires one
// lifetime after the clock's current time.
std::pair<std::string, std::string> Identity::Issue(TokenKind kind) {
  const TimePoint now = clock_();
  std::string access = MakeAccessToken(kind, now, now + settings_.lifetime, RandomHex(16));
  std::string refresh =
      (kind == TokenKind::IAM ? "sim-iam-refresh-" : "sim-cf-refresh-") + RandomHex(20);
  std::lock_guard lock(mu_);
  access_[access] = Access{kind, false, now + settings_.lifetime};
  refresh_[refresh] = Refresh{kind, false, false};
  issued_.push_back({kind, {access, refresh}});
  return {access, refresh};
}

// A snapshot of issued_ taken under the lock, with the kind spelled "iam" or "cf".
Json Identity::IssuedPairs() const {
  std::lock_guard lock(mu_);
  Json pairs = Json::array();
  for (const auto& [kind, pair] : issued_) {
    pairs.push_back({{"kind", kind == TokenKind::IAM ? "iam" : "cf"},
                     {"access_token", pair.first},
                     {"refresh_token", pair.second}});
  }
  return pairs;
}

// The Authorization value must start with "Basic " (any letter case, space included), and the rest
// must decode to exactly id:secret. With id "cf" and an empty secret, the decoded text must be
// "cf:". A value that does not decode gives false.
bool Identity::ClientMatches(const Call& call, const std::string& id,
                             const std::string& secret) const {
  const std::string value = call.Header("Authorization");
  if (value.size() < 6 || !EqualsIgnoreCase(value.substr(0, 6), "Basic ")) return false;
  auto decoded = Base64Decode(value.substr(6));
  return decoded && *decoded == id + ":" + secret;
}

// Checks run in a fixed order and the first failure answers: method, client credentials,
// grant_type, response_type, presence of refresh_token, then redemption. The refresh token is
// spent before the new pair is issued, so presenting an issued token a second time fails with
// Used.
Reply Identity::HandleIamToken(const Call& call) {
  if (call.method != "POST")
    return IamError(405, "SXNIM0405E", "Method not allowed", "Use POST for token requests");
  if (!ClientMatches(call, settings_.iamClientId, settings_.iamClientSecret))
    return IamError(401, "SXNIM0400E", "Client authentication failed",
                    "The Basic authorization of the OAuth client is missing or wrong");
  const auto form = ParseForm(call.body);
  bool has = false;
  const std::string grant = FormValue(form, "grant_type", &has);
  if (grant != "refresh_token")
    return IamError(400, "SXNIM0103E", "Unsupported grant type",
                    "grant_type must be refresh_token, got '" + grant + "'");
  const std::string responseType = FormValue(form, "response_type", &has);
  if (responseType != "cloud_iam")
    return IamError(400, "SXNIM0104E", "Unsupported response type",
                    "response_type must be cloud_iam");
  const std::string token = FormValue(form, "refresh_token", &has);
  // An absent field and an empty one both end here.
  if (token.empty()) return IamError(400, "SXNIM0102E", "Missing refresh_token", "");
  switch (Redeem(TokenKind::IAM, token)) {
    case Redeemed::Unknown:
      // Unknown and Used share one error code; only Used explains itself in errorDetails.
      return IamError(400, "SXNIM0407E", "Provided refresh token is not valid", "");
    case Redeemed::Used:
      return IamError(400, "SXNIM0407E", "Provided refresh token is not valid",
                      "The refresh token was already used; each refresh token works once");
    case Redeemed::Ok:
      break;
  }
  auto [access, refresh] = Issue(TokenKind::IAM);
  // expires_in is the lifetime in seconds, and expiration adds it to the clock's epoch seconds.
  // For example, a lifetime of 86400 at clock time 1000 gives 87400.
  const long long lifetime = settings_.lifetime.count();
  return JsonReply(200, Json{{"access_token", access},
                             {"refresh_token", refresh},
                             {"token_type", "Bearer"},
                             {"expires_in", lifetime},
                             {"expiration", EpochSeconds(clock_()) + lifetime},
                             {"scope", "ibm openid"}});
}

// Runs the same order of checks as HandleIamToken, without response_type. An unknown token answers
// 401, while a spent one answers 400 invalid_grant.
Reply Identity::HandleCfToken(const Call& call) {
  if (call.method != "POST") return UaaError(405, "method_not_allowed", "Use POST");
  if (!ClientMatches(call, settings_.cfClientId, settings_.cfClientSecret))
    return UaaError(401, "unauthorized", "Bad credentials");
  const auto form = ParseForm(call.body);
  bool has = false;
  const std::string grant = FormValue(form, "grant_type", &has);
  if (grant != "refresh_token")
    return UaaError(400, "unsupported_grant_type", "Unsupported grant type: " + grant);
  const std::string token = FormValue(form, "refresh_token", &has);
  if (token.empty()) return UaaError(400, "invalid_request", "Missing refresh_token");
  switch (Redeem(TokenKind::CF, token)) {
    case Redeemed::Unknown:
      return UaaError(401, "invalid-token", "Invalid refresh token");
    case Redeemed::Used:
      return UaaError(400, "invalid_grant", "Refresh token has already been used");
    case Redeemed::Ok:
      break;
  }
  auto [access, refresh] = Issue(TokenKind::CF);
  // The jti in this answer is a fresh random value, separate from the jti inside the access
  // token's payload.
  return JsonReply(200, Json{{"access_token", access},
                             {"token_type", "bearer"},
                             {"refresh_token", refresh},
                             {"expires_in", settings_.lifetime.count()},
                             {"scope", "cloud_controller.read cloud_controller.write openid"},
                             {"jti", RandomHex(16)}});
}

// Tries each Authorization value in turn and returns Ok at the first that names a live access
// token. Otherwise it returns the outcome of the last failing value, or Missing when there is no
// value or every value is empty. For example, "Basic abc" followed by "Bearer <expired token>"
// gives Invalid and then Expired, so Expired is returned.
AuthResult Identity::Authorize(const Call& call, bool acceptCf) const {
  AuthResult result = AuthResult::Missing;
  // The clock is read once, before the lock, and used for every value.
  const TimePoint now = clock_();
  std::lock_guard lock(mu_);
  for (const std::string& value : call.HeaderValues("Authorization")) {
    if (value.empty()) continue;
    // The scheme ends at the first space and is compared without regard to case. The token is
    // everything after that space, so a second space becomes part of the token and the lookup
    // fails.
    const std::size_t space = value.find(' ');
    if (space == std::string::npos || !EqualsIgnoreCase(value.substr(0, space), "bearer")) {
      result = AuthResult::Invalid;
      continue;
    }
    auto it = access_.find(value.substr(space + 1));
    // A CF token where only IAM tokens are accepted counts as Invalid, not as a separate result.
    if (it == access_.end() || (it->second.kind == TokenKind::CF && !acceptCf)) {
      result = AuthResult::Invalid;
      continue;
    }
    // Expiry is inclusive: at exactly the stored time the token is already Expired.
    if (now >= it->second.expires) {
      result = AuthResult::Expired;
      continue;
    }
    return AuthResult::Ok;
  }
  return result;
}

}  // namespace sim
