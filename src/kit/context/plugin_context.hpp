// The context every command receives: the host tool's state as the host
// configuration store holds it, with the trace and colour settings overridable
// from the environment, the Cloud Foundry side, the plug-in's directory and
// its own configuration.
//
// The context keeps no copies: every answer reads the store at the moment of
// the call, so a token written back by a refresh is seen at once.
//
// Token refreshes are free functions of kit/authentication taking the context:
//   Result<std::string> kit::authentication::RefreshIAMToken(kit::PluginContext&);
//   Result<std::string> kit::authentication::RefreshUAAToken(kit::PluginContext&);
// They read what they need here (IAMEndpoint(), CF().AuthenticationEndpoint(),
// CF().HasAPIEndpoint(), Env() for IAM_ENDPOINT and the HTTP transports) and
// refresh under the file's lock, from the refresh token stored at that moment,
// storing both tokens of one response in one write-back:
// Config().RefreshIAMTokens(refresh) or CF().RefreshUAATokens(refresh).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kit/configuration/core_config.hpp"
#include "kit/context/plugin_config.hpp"
#include "kit/core/environment.hpp"

namespace kit {

// The Cloud Foundry side of the context is the Cloud Foundry store itself:
// its answers ("Target" as APIEndpoint, "AccessToken" as UAAToken, ...) and,
// for writing refreshed tokens back, its setters.
using CFContext = configuration::CFConfig;

class PluginContext {
 public:
  // Reads no file. The plug-in configuration is `pluginPath`/config.json; a
  // failure to load or save it raises a ConfigurationFault.
  PluginContext(Environment& env, std::shared_ptr<configuration::ReadWriter> config,
                std::string pluginPath);
  PluginContext(const PluginContext&) = delete;
  PluginContext& operator=(const PluginContext&) = delete;

  // The store's API endpoint when the stored "SDKVersion" is at least 0.1.1,
  // otherwise the Cloud Foundry side's.
  std::string APIEndpoint() const;
  CFContext& CF() { return cf_; }
  std::string CLIName() const;  // NORVALECLOUD_CLI / STRATOS_CLI
  std::string CloudName() const;
  std::string CloudType() const;
  // The colour setting from the environment when not empty, else the stored one.
  std::string ColorEnabled() const;
  std::string CommandNamespace() const;  // NORVALECLOUD_PLUGIN_NAMESPACE / STRATOS_...
  std::string ConsoleEndpoint() const;
  configuration::Account CurrentAccount() const;
  configuration::Region CurrentRegion() const;
  configuration::ResourceGroup CurrentResourceGroup() const;
  std::int64_t HTTPTimeout() const;  // seconds
  bool HasAPIEndpoint() const;
  bool HasTargetedAccount() const;
  bool HasTargetedCF() const;
  bool HasTargetedResourceGroup() const;
  std::string IAMEndpoint() const;
  std::string IAMRefreshToken() const;
  std::string IAMToken() const;  // a complete Authorization header value
  bool IsLoggedIn() const;
  bool IsSSLDisabled() const;
  std::string Locale() const;
  kit::PluginConfig& PluginConfig() { return pluginConfig_; }
  std::string PluginDirectory() const { return pluginPath_; }
  // The trace setting from the environment when not empty, else the stored one.
  std::string Trace() const;
  std::string UserEmail() const;
  bool VersionCheckEnabled() const;

  Environment& Env() { return env_; }
  // The host configuration store, for writing refreshed tokens back.
  configuration::ReadWriter& Config() { return *config_; }
  // Waits for the token write-backs still finishing (a refresh returns
  // before its write is synced, so the next request overlaps it); a failed
  // one raises a ConfigurationFault. Called before the run's outcome counts.
  void FinishWrites() { config_->FinishWrites(); }

 private:
  Environment& env_;
  std::shared_ptr<configuration::ReadWriter> config_;
  CFContext& cf_;
  kit::PluginConfig pluginConfig_;
  std::string pluginPath_;
};

// Compares dot-separated version texts position by position (missing or
// non-numeric positions count as 0): negative, 0 or positive as a < b, a == b, a > b.
int compareVersion(std::string_view a, std::string_view b);

std::shared_ptr<PluginContext> createPluginContext(
    Environment& env, std::string pluginPath, std::shared_ptr<configuration::ReadWriter> config);

// The cause of the configuration error of a run with no home directory known.
inline constexpr std::string_view kNoHomeDirectory =
    "no home directory is known: set HOME or NORVALECLOUD_HOME";

// A configuration file of the run could not be loaded or saved, or its lock
// was held too long. The stores answer plain values and learn of such a
// failure deep inside a call, so it unwinds to the start-up code, which turns
// it back into its error (shown as Configuration: status 2).
struct ConfigurationFault {
  Error error;
};

// The error handler of the run's stores: raises a ConfigurationFault.
[[noreturn]] void RaiseConfigurationFault(const Error& error);

// The configuration error of a run with no home directory known.
Status RequireHome(const Environment& env);

// The context of a command run for the plug-in `pluginName`: the host stores
// over the files of ConfigDir, whose failures to load or save raise a
// ConfigurationFault. So does a run with no home directory (kNoHomeDirectory).
// Reads no file.
std::shared_ptr<PluginContext> InitPluginContext(Environment& env, std::string_view pluginName);

}  // namespace kit
