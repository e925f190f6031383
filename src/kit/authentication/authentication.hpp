// Token refreshes against the platform's identity service (IAM) and the Cloud
// Foundry UAA: under the lock of the host file's directory, the file is
// re-read, one POST made with the refresh token it holds, and on success both
// new tokens written back in one atomic write before the lock is released.
//
// Refresh requests are never traced (they carry the refresh token and the
// client credentials), always verify certificates whatever "SSLDisabled" says,
// take proxies from the environment and run through the environment's
// transport factory.
#pragma once

#include <string>
#include <string_view>

#include "kit/context/plugin_context.hpp"
#include "kit/core/result.hpp"
#include "kit/rest/client.hpp"

namespace kit::authentication {

inline constexpr std::string_view kIAMEndpointVariable = "IAM_ENDPOINT";
inline constexpr std::string_view kIAMEndpointNotSet = "IAM endpoint is not set";
inline constexpr std::string_view kCFEndpointNotSet = "CloudFoundry API endpoint is not set";
// The IAM error code of an expired or revoked refresh token.
inline constexpr std::string_view kIAMInvalidTokenCode = "SXNIM0407E";

struct Token {
  std::string AccessToken;
  std::string RefreshToken;
  std::string TokenType;

  // "<type> <access token>" without surrounding white space: an Authorization value.
  std::string Text() const;
};

struct IAMConfig {
  std::string TokenEndpoint;  // the full token address
};

struct UAAConfig {
  std::string UAAEndpoint;  // the base address; "/oauth/token" is appended
};

// The JSON answer of both services.
struct tokenResponse {
  std::string AccessToken;      // "access_token"
  std::string RefreshToken;     // "refresh_token"
  std::string UAAToken;         // "uaa_token"
  std::string UAARefreshToken;  // "uaa_refresh_token"
  std::string TokenType;        // "token_type"
};

struct IAMError {
  std::string ErrorCode;     // "errorCode"
  std::string ErrorMessage;  // "errorMessage"
  std::string ErrorDetails;  // "errorDetails"
};

struct UAAError {
  std::string Error;        // "error"
  std::string Description;  // "error_description"
};

// "Invalid token: " (translated) + description.
struct InvalidTokenError {
  std::string Description;
  std::string Message() const;
  kit::Error ToError() const;
};

// "Invalid grant type: " (translated) + description.
struct InvalidGrantTypeError {
  std::string Description;
  std::string Message() const;
  kit::Error ToError() const;
};

// "Remote server error. Status code: <status>, error code: <code>, message:
// <description>" (translated). The error value carries kind Http and the status.
struct ServerError {
  int StatusCode = 0;
  std::string ErrorCode;
  std::string Description;
  std::string Message() const;
  kit::Error ToError() const;
};

// "Basic " + Base64(id ":" secret).
std::string BasicAuthorization(std::string_view clientID, std::string_view clientSecret);

// One IAM refresh through `client`: POST to the token endpoint with the build's
// OAuth client credentials and the form grant_type=refresh_token,
// refresh_token=<token>, response_type=cloud_iam. An error body with an
// "errorCode" maps to InvalidTokenError (SXNIM0407E) or ServerError, the
// description being "errorDetails", else "errorMessage". Any other failure is
// the REST client's. A success answer without an access token is an error.
kit::Result<Token> RefreshIAM(const rest::Client& client, const IAMConfig& config,
                              std::string_view refreshToken);

// One UAA refresh: POST to <UAAEndpoint>/oauth/token as client "cf" with an
// empty secret and the form grant_type=refresh_token, refresh_token=<token>,
// scope=. An error body with an "error" maps to InvalidTokenError
// ("invalid-token"), InvalidGrantTypeError ("invalid_grant") or ServerError.
kit::Result<Token> RefreshUAA(const rest::Client& client, const UAAConfig& config,
                              std::string_view refreshToken);

// The client refreshes use: the environment's transport without trace, with
// certificate checks, and the context's HTTP time-out.
rest::Client RefreshClient(PluginContext& context);

// Refreshes the IAM token of the context's host file: the identity service is
// IAM_ENDPOINT when set and not empty, else the stored "IAMEndpoint" (neither:
// kIAMEndpointNotSet, no request), its token address that followed by
// "/identity/token". The refresh runs under the host file's lock with the
// refresh token stored at that moment (ReadWriter::RefreshIAMTokens). On
// success "IAMToken" and "IAMRefreshToken" are written back together and the
// new Authorization value is returned; on failure nothing is written.
kit::Result<std::string> RefreshIAMToken(PluginContext& context);

// Refreshes the Cloud Foundry token: kCFEndpointNotSet without an API endpoint,
// otherwise RefreshUAA against the stored "AuthorizationEndpoint", under the
// Cloud Foundry file's lock with its refresh token at that moment; on success
// "AccessToken" and "RefreshToken" are written back together.
kit::Result<std::string> RefreshUAAToken(PluginContext& context);

}  // namespace kit::authentication
