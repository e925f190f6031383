/*
 * Builds and sends the refresh-token POSTs for IAM and UAA, reads either a token answer or a
 * service error body from the same exchange, and turns the outcome into a Token or a typed error.
 * RefreshClient makes the transport every refresh uses. RefreshIAMToken and RefreshUAAToken pick
 * the endpoint, then hand a callback to the configuration layer, which supplies the stored refresh
 * token and stores the pair the callback returns. The callbacks run RefreshIAM or RefreshUAA. Both
 * share the decoders in the anonymous namespace, and both use tokenOf to keep the sent refresh
 * token when the service returns none.
 */
#include "kit/authentication/authentication.hpp"

#include <chrono>
#include <initializer_list>
#include <utility>

#include "build_settings.hpp"
#include "kit/core/text.hpp"
#include "kit/encoding/base64.hpp"
#include "kit/i18n/i18n.hpp"
#include "kit/rest/curl_transport.hpp"
#include "kit/rest/request.hpp"

namespace kit::authentication {
namespace {

constexpr std::string_view kUAAClientID = "cf";

// Fills text members from a JSON object: a missing or null member stays empty,
// any other kind than a string fails the decoding.
rest::Decoder textMembers(std::initializer_list<std::pair<const char*, std::string*>> members) {
  // The list is copied into a vector because an initializer_list's backing array ends with the
  // full expression, while the returned decoder lives on. The captured pointers still point into
  // the caller's structs, which must outlive the decoder.
  std::vector<std::pair<const char*, std::string*>> fields(members);
  return [fields](const json::Value& value) -> Status {
    if (!value.is_object()) {
      // A JSON array, number or any other non-object answer fails as a Decode error that names the
      // type it got.
      return Fail("cannot read a token answer from a JSON " + std::string(value.type_name()),
                  Error::Kind::Decode);
    }
    for (const auto& [key, target] : fields) {
      auto found = value.find(key);
      // For example, {"token_type": null} leaves TokenType unchanged instead of failing.
      if (found == value.end() || found->is_null()) continue;
      if (!found->is_string()) {
        return Fail("invalid value for \"" + std::string(key) + "\": expected a string, got " +
                        found->type_name(),
                    Error::Kind::Decode);
      }
      *target = found->get<std::string>();
    }
    // Targets are written as keys are read, so a failure on a later key leaves the earlier targets
    // already filled.
    return {};
  };
}

rest::Decoder decoder(tokenResponse& r) {
  // One decoder serves both services: any member a service omits simply stays empty.
  return textMembers({{"access_token", &r.AccessToken},
                      {"refresh_token", &r.RefreshToken},
                      {"uaa_token", &r.UAAToken},
                      {"uaa_refresh_token", &r.UAARefreshToken},
                      {"token_type", &r.TokenType}});
}

// The new tokens of a success answer. A refresh token the service did not
// renew stays the one that was sent.
Result<Token> tokenOf(const tokenResponse& response, std::string_view sentRefreshToken) {
  // This check is needed here because the decoder accepts an answer that has no "access_token"
  // member.
  if (response.AccessToken.empty()) {
    return Fail("the token service answered without an access token", Error::Kind::Decode);
  }
  Token token{response.AccessToken, response.RefreshToken, response.TokenType};
  // For example, an answer with only an access token, sent with refresh token "r1", yields a Token
  // carrying "r1", so the stored pair never loses its refresh token.
  if (token.RefreshToken.empty()) token.RefreshToken = std::string(sentRefreshToken);
  return token;
}

}  // namespace

std::string Token::Text() const {
  // Trim covers an empty TokenType: " abc" becomes "abc" rather than a value with a leading space.
  return std::string(Trim(TokenType + " " + AccessToken));
}

std::string InvalidTokenError::Message() const {
  return i18n::T("Invalid token: ") + Description;
}
Error InvalidTokenError::ToError() const {
  return Error(Message());
}

std::string InvalidGrantTypeError::Message() const {
  return i18n::T("Invalid grant type: ") + Description;
}
Error InvalidGrantTypeError::ToError() const {
  return Error(Message());
}

std::string ServerError::Message() const {
  // Placeholders are filled by name from the map, with the status code turned into decimal text.
  return i18n::T(
      "Remote server error. Status code: {{.StatusCode}}, error code: {{.ErrorCode}}, message: "
      "{{.Message}}",
      {{"StatusCode", std::to_string(StatusCode)},
       {"ErrorCode", ErrorCode},
       {"Message", Description}});
}
Error ServerError::ToError() const {
  // The other two error types carry only their message; this one also keeps kind Http and the
  // status code.
  return Error(Message(), Error::Kind::Http, StatusCode);
}

std::string BasicAuthorization(std::string_view clientID, std::string_view clientSecret) {
  std::string credentials;
  // An empty secret still keeps the colon, so ("cf", "") encodes "cf:".
  credentials.append(clientID).append(":").append(clientSecret);
  return "Basic " + encoding::Base64Encode(credentials);
}

Result<Token> RefreshIAM(const rest::Client& client, const IAMConfig& config,
                         std::string_view refreshToken) {
  auto request = rest::PostRequest(config.TokenEndpoint);
  // The build's client credentials authenticate this request, not the user's token.
  request.Set("Authorization",
              BasicAuthorization(settings::kIAMClientID, settings::kIAMClientSecret));
  request.Field("grant_type", "refresh_token")
      .Field("refresh_token", std::string(refreshToken))
      .Field("response_type", "cloud_iam");

  tokenResponse answer;
  IAMError failure;
  // Both a success decoder and an error decoder are passed; the status check below decides which
  // of the filled structs is read.
  KIT_TRY_ASSIGN(auto response, client.Do(request, decoder(answer),
                                          textMembers({{"errorCode", &failure.ErrorCode},
                                                       {"errorMessage", &failure.ErrorMessage},
                                                       {"errorDetails", &failure.ErrorDetails}})));
  if (response.statusCode < 200 || response.statusCode > 299) {
    if (failure.ErrorCode.empty()) {
      // Without an errorCode the body is not read as an IAM error, so the raw status and body are
      // reported through rest::ErrorResponse.
      return Fail(rest::ErrorResponse{response.statusCode, response.body}.ToError());
    }
    // Details win when both are present: message "bad token" with details "expired" gives
    // "expired".
    std::string description =
        failure.ErrorDetails.empty() ? failure.ErrorMessage : failure.ErrorDetails;
    // Only this code becomes an InvalidTokenError; any other IAM code becomes a ServerError with
    // the status.
    if (failure.ErrorCode == kIAMInvalidTokenCode) {
      return Fail(InvalidTokenError{description}.ToError());
    }
    return Fail(ServerError{response.statusCode, failure.ErrorCode, description}.ToError());
  }
  return tokenOf(answer, refreshToken);
}

Result<Token> RefreshUAA(const rest::Client& client, const UAAConfig& config,
                         std::string_view refreshToken) {
  auto request = rest::PostRequest(config.UAAEndpoint + "/oauth/token");
  // The secret is empty, so the header encodes "cf:".
  request.Set("Authorization", BasicAuthorization(kUAAClientID, ""));
  request.Field("grant_type", "refresh_token")
      .Field("refresh_token", std::string(refreshToken))
      .Field("scope", "");

  tokenResponse answer;
  UAAError failure;
  KIT_TRY_ASSIGN(auto response,
                 client.Do(request, decoder(answer),
                           textMembers({{"error", &failure.Error},
                                        {"error_description", &failure.Description}})));
  if (response.statusCode < 200 || response.statusCode > 299) {
    if (failure.Error.empty()) {
      return Fail(rest::ErrorResponse{response.statusCode, response.body}.ToError());
    }
    // Both strings are matched exactly; any other "error" value becomes a ServerError with the
    // status and description.
    if (failure.Error == "invalid-token")
      return Fail(InvalidTokenError{failure.Description}.ToError());
    if (failure.Error == "invalid_grant") {
      return Fail(InvalidGrantTypeError{failure.Description}.ToError());
    }
    return Fail(ServerError{response.statusCode, failure.Error, failure.Description}.ToError());
  }
  return tokenOf(answer, refreshToken);
}

rest::Client RefreshClient(PluginContext& context) {
  rest::TransportOptions options;
  // These values are set unconditionally, whatever the context's trace and TLS settings say.
  options.trace = false;
  options.verifyTls = true;
  options.followRedirects = true;
  // The user's limit for HTTP exchanges also bounds the refreshes, so an
  // identity service that never answers cannot hold the command forever.
  options.timeout = rest::TimeoutFromSeconds(context.HTTPTimeout());
  Environment& env = context.Env();
  std::shared_ptr<rest::Transport> transport =
      env.transports ? env.transports(options)
                     : rest::NewCurlTransport(rest::WithTrustStoreFromEnvironment(options, env));
  return rest::Client(std::move(transport));
}

Result<std::string> RefreshIAMToken(PluginContext& context) {
  // Because of value_or("") and the empty check, an IAM_ENDPOINT set to "" falls back exactly as
  // if it were unset.
  std::string base = context.Env().Getenv(kIAMEndpointVariable).value_or("");
  if (base.empty()) base = context.IAMEndpoint();
  // The call fails here before any client is built or any request is sent.
  if (base.empty()) return Fail(std::string(kIAMEndpointNotSet));

  const rest::Client client = RefreshClient(context);
  const IAMConfig config{base + "/identity/token"};
  return context.Config().RefreshIAMTokens(
      [&](const std::string& refreshToken) -> Result<configuration::TokenPair> {
        KIT_TRY_ASSIGN(auto token, RefreshIAM(client, config, refreshToken));
        return configuration::TokenPair{token.Text(), token.RefreshToken};
      });
}

Result<std::string> RefreshUAAToken(PluginContext& context) {
  CFContext& cf = context.CF();
  // This is checked before a client is built, so no request goes out without an API endpoint.
  if (!cf.HasAPIEndpoint()) return Fail(std::string(kCFEndpointNotSet));

  const rest::Client client = RefreshClient(context);
  // AuthenticationEndpoint is only the base; RefreshUAA appends "/oauth/token".
  const UAAConfig config{cf.AuthenticationEndpoint()};
  return cf.RefreshUAATokens(
      [&](const std::string& refreshToken) -> Result<configuration::TokenPair> {
        KIT_TRY_ASSIGN(auto token, RefreshUAA(client, config, refreshToken));
        return configuration::TokenPair{token.Text(), token.RefreshToken};
      });
}

}  // namespace kit::authentication
