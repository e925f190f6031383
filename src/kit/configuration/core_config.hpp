// The host configuration store: the platform file (SXConfigData, ReadWriter)
// and the Cloud Foundry file (CFConfigData, CFConfig).
//
// Each store loads its file once, on its first operation. A missing file is
// created from the defaults; a file that cannot be read for lack of
// permission, or that cannot be decoded, is reported to the error handler and
// never written over; the store then answers from its defaults.
//
// Writes: the token setters change only their members in the file as it is at
// that moment (re-read under an flock of the file's directory; all other members kept,
// names sorted at every depth). Every other setter saves the whole record
// (fields in order, unknown members after them). Files are replaced atomically.
// Write failures go to the error handler; the new values stay in memory.
//
// The error handler runs while the store's locks are held: it must not call
// back into the store.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/configuration/persistor.hpp"
#include "kit/configuration/records.hpp"
#include "kit/configuration/token_info.hpp"
#include "kit/core/environment.hpp"

namespace kit::configuration {

using ErrorHandler = std::function<void(const Error&)>;

namespace detail {
template <class Data>
class Store;
}

// What one token refresh gives: the new Authorization value and the refresh
// token to keep.
struct TokenPair {
  std::string token;
  std::string refreshToken;
};

// A token refresh, given the refresh token the file holds at that moment.
using TokenRefresh = std::function<Result<TokenPair>(const std::string& storedRefreshToken)>;

// The plug-in repository entry a new Cloud Foundry file starts with.
inline constexpr std::string_view kCFCommunityRepoName = "CF-Community";
inline constexpr std::string_view kCFCommunityRepoURL = "https://plugins.cloudfoundry.org";

class CFConfig {
 public:
  // Starts from UAAOAuthClient "cf" and, when the file does not exist at this
  // moment, the CF-Community plug-in repository. Reads no file.
  CFConfig(std::unique_ptr<Persistor> persistor, ErrorHandler onError);
  ~CFConfig();
  CFConfig(const CFConfig&) = delete;
  CFConfig& operator=(const CFConfig&) = delete;

  CFConfigData Data() const;

  std::string APIEndpoint() const;  // "Target"
  std::string APIVersion() const;
  std::uint64_t AsyncTimeout() const;
  std::string AuthenticationEndpoint() const;  // "AuthorizationEndpoint"
  std::string ColorEnabled() const;
  OrganizationFields CurrentOrganization() const;
  SpaceFields CurrentSpace() const;
  std::string DopplerEndpoint() const;
  bool HasAPIEndpoint() const;  // "APIVersion" and "Target" both set
  bool HasTargetedOrganization() const;
  bool HasTargetedSpace() const;
  bool IsLoggedIn() const;  // "AccessToken" set
  bool IsSSLDisabled() const;
  std::string Locale() const;
  std::string LoggregatorEndpoint() const;
  std::string MinCFCLIVersion() const;
  std::string MinRecommendedCFCLIVersion() const;
  std::optional<std::vector<PluginRepo>> PluginRepos() const;
  std::string RoutingAPIEndpoint() const;
  std::string SSHOAuthClient() const;
  std::string Trace() const;
  std::string UAAEndpoint() const;  // "UaaEndpoint"
  std::string UAAOAuthClient() const;
  std::string UAAOAuthClientSecret() const;
  std::string UAARefreshToken() const;  // "RefreshToken"
  std::string UAAToken() const;         // "AccessToken"
  std::string UserEmail() const;        // from the decoded access token
  std::string UserGUID() const;
  std::string Username() const;

  void SetUAAToken(std::string token);
  void SetUAARefreshToken(std::string refreshToken);
  // Both tokens of one refresh in one write, so the file never pairs a new
  // access token with an old refresh token.
  void SetUAATokens(std::string token, std::string refreshToken);
  // Refreshes under the file's lock: re-reads the file, runs `refresh` with its
  // "RefreshToken" and writes both new tokens back before the lock is
  // released, so no two processes spend one refresh token and none leaves a
  // spent one stored. `refresh` must not use this store. Returns the new
  // token, or the refresh's error with nothing written. The write (and the
  // lock with it) may still be finishing on return, so the caller's next
  // request overlaps it: FinishWrites waits for it.
  Result<std::string> RefreshUAATokens(const TokenRefresh& refresh);
  // Changes the record and saves the whole record.
  void Update(const std::function<void(CFConfigData&)>& change);
  // Waits for a token write still finishing; a failed one goes to the error
  // handler.
  void FinishWrites();

 private:
  std::unique_ptr<detail::Store<CFConfigData>> store_;
};

class ReadWriter {
 public:
  ReadWriter(std::unique_ptr<Persistor> cfPersistor, std::unique_ptr<Persistor> sxPersistor,
             ErrorHandler onError);
  ~ReadWriter();
  ReadWriter(const ReadWriter&) = delete;
  ReadWriter& operator=(const ReadWriter&) = delete;

  SXConfigData Data() const;

  std::string APIEndpoint() const;
  bool HasAPIEndpoint() const;
  std::string ConsoleEndpoint() const;
  // From "RegionID" (three colon-separated parts): the first part unless it is
  // "norvale"; then "stratos" for the cloud code "kx", "staging" for codes
  // beginning "kz", else "".
  std::string CloudName() const;
  std::string CloudType() const;  // "RegionType"
  Region CurrentRegion() const;
  bool HasTargetedRegion() const;
  std::string IAMEndpoint() const;
  std::string IAMToken() const;  // a complete Authorization header value
  std::string IAMRefreshToken() const;
  configuration::IAMTokenInfo IAMTokenInfo() const;
  std::string IAMID() const;
  std::string UserEmail() const;  // from the decoded identity token
  bool IsLoggedIn() const;        // "IAMToken" set
  Account CurrentAccount() const;
  bool HasTargetedAccount() const;
  ResourceGroup CurrentResourceGroup() const;
  bool HasTargetedResourceGroup() const;
  std::optional<std::vector<PluginRepo>> PluginRepos() const;
  std::optional<configuration::PluginRepo> FindPluginRepo(std::string_view name) const;
  bool IsSSLDisabled() const;
  std::int64_t HTTPTimeout() const;  // seconds, 0 when not set
  std::string CLIInfoEndpoint() const;
  bool CheckCLIVersionDisabled() const;
  bool UsageStatsDisabled() const;
  std::int64_t UpdateCheckInterval() const;
  std::int64_t UpdateRetryCheckInterval() const;
  std::int64_t UpdateNotificationInterval() const;
  std::string Locale() const;
  std::string Trace() const;
  std::string ColorEnabled() const;
  std::string SDKVersion() const;
  configuration::CFConfig& CFConfig();

  void SetIAMToken(std::string token);
  void SetIAMRefreshToken(std::string refreshToken);
  // Both tokens of one refresh in one write.
  void SetIAMTokens(std::string token, std::string refreshToken);
  // As CFConfig::RefreshUAATokens, for "IAMToken" and "IAMRefreshToken".
  Result<std::string> RefreshIAMTokens(const TokenRefresh& refresh);

  void SetAPIEndpoint(std::string endpoint);
  void SetConsoleEndpoint(std::string endpoint);
  void SetRegion(const Region& region);
  void SetIAMEndpoint(std::string endpoint);
  void SetAccount(const Account& account);
  void SetResourceGroup(const ResourceGroup& group);
  void SetSSLDisabled(bool disabled);
  void SetHTTPTimeout(std::int64_t seconds);
  void SetLocale(std::string locale);
  void SetTrace(std::string trace);
  void SetColorEnabled(std::string enabled);
  // Changes the record and saves the whole record (stamping "SDKVersion").
  void Update(const std::function<void(SXConfigData&)>& change);
  // Waits for the token writes of both files still finishing; a failed one
  // goes to the error handler.
  void FinishWrites();

 private:
  std::unique_ptr<detail::Store<SXConfigData>> sx_;
  std::unique_ptr<configuration::CFConfig> cf_;
};

// The cloud name of a region identifier (see ReadWriter::CloudName).
std::string CloudNameOf(std::string_view regionID);

// Stores over the files at CFConfigFilePath(env) and ConfigFilePath(env).
std::shared_ptr<ReadWriter> NewCoreConfig(Environment& env, ErrorHandler onError);
std::shared_ptr<ReadWriter> NewCoreConfigFromPath(const std::string& cfConfigPath,
                                                  const std::string& sxConfigPath, Environment& env,
                                                  ErrorHandler onError);
std::shared_ptr<ReadWriter> NewCoreConfigFromPersistor(std::unique_ptr<Persistor> cfPersistor,
                                                       std::unique_ptr<Persistor> sxPersistor,
                                                       ErrorHandler onError);

}  // namespace kit::configuration
