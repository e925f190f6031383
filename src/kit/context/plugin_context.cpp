/*
 * Implements the plug-in context by handing most questions straight to the shared host
 * configuration store, read at each call. The environment can override the trace and colour
 * settings, and the Cloud Foundry store fills in the API endpoint, login state and email.
 * compareVersion decides which store answers APIEndpoint. InitPluginContext first checks for a
 * home directory, then builds the core store with RaiseConfigurationFault as its error handler,
 * then the context.
 */
#include "kit/context/plugin_context.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include "kit/configuration/env.hpp"
#include "kit/configuration/paths.hpp"
#include "kit/core/split.hpp"

namespace kit {
namespace {

// A version position as a number; anything that is not one counts as 0.
long long versionNumber(std::string_view part) {
  // One leading '+' is stripped, since from_chars rejects a plus sign but accepts a minus, so "+5"
  // gives 5 and "-3" gives -3.
  std::string_view digits = part;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  // An empty position, as in "1..2", or a second plus such as "++5" counts as 0.
  if (digits.empty() || digits.front() == '+') return 0;
  long long number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // A partial parse such as "1rc" counts as 0, and so does a value too large for long long.
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return number;
}

}  // namespace

int compareVersion(std::string_view a, std::string_view b) {
  auto left = Split(a, '.');
  auto right = Split(b, '.');
  // Positions compare as numbers, not text. "1.10" against "1.9" gives 1. "0.1" against "0.1.1"
  // pads the missing third position with 0 and gives -1.
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    long long x = i < left.size() ? versionNumber(left[i]) : 0;
    long long y = i < right.size() ? versionNumber(right[i]) : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// cf_ binds to a store owned by config_. This works only because config_ is declared before cf_,
// so it is already set when cf_ is initialised.
PluginContext::PluginContext(Environment& env, std::shared_ptr<configuration::ReadWriter> config,
                             std::string pluginPath)
    : env_(env),
      config_(std::move(config)),
      cf_(config_->CFConfig()),
      pluginConfig_(configuration::JoinPath({pluginPath, "config.json"}), env,
                    RaiseConfigurationFault),
      pluginPath_(std::move(pluginPath)) {}

std::string PluginContext::APIEndpoint() const {
  // An empty or non-numeric stored SDKVersion counts as lower than 0.1.1, so the Cloud Foundry
  // endpoint answers.
  if (compareVersion(config_->SDKVersion(), "0.1.1") >= 0) return config_->APIEndpoint();
  return cf_.APIEndpoint();
}

std::string PluginContext::CLIName() const {
  return configuration::EnvCLIName.Get(env_);
}
std::string PluginContext::CloudName() const {
  return config_->CloudName();
}
std::string PluginContext::CloudType() const {
  return config_->CloudType();
}

std::string PluginContext::ColorEnabled() const {
  std::string stored = config_->ColorEnabled();  // loads the file even when the environment decides
  std::string fromEnvironment = configuration::EnvColor.Get(env_);
  // A variable that is defined but empty does not override the stored setting.
  return fromEnvironment.empty() ? stored : fromEnvironment;
}

std::string PluginContext::CommandNamespace() const {
  return configuration::EnvPluginNamespace.Get(env_);
}
std::string PluginContext::ConsoleEndpoint() const {
  return config_->ConsoleEndpoint();
}
configuration::Account PluginContext::CurrentAccount() const {
  return config_->CurrentAccount();
}
configuration::Region PluginContext::CurrentRegion() const {
  return config_->CurrentRegion();
}
configuration::ResourceGroup PluginContext::CurrentResourceGroup() const {
  return config_->CurrentResourceGroup();
}
std::int64_t PluginContext::HTTPTimeout() const {
  return config_->HTTPTimeout();
}
bool PluginContext::HasAPIEndpoint() const {
  return !APIEndpoint().empty();
}
bool PluginContext::HasTargetedAccount() const {
  return config_->HasTargetedAccount();
}
bool PluginContext::HasTargetedCF() const {
  return cf_.HasAPIEndpoint();
}
bool PluginContext::HasTargetedResourceGroup() const {
  return config_->HasTargetedResourceGroup();
}
std::string PluginContext::IAMEndpoint() const {
  return config_->IAMEndpoint();
}
std::string PluginContext::IAMRefreshToken() const {
  return config_->IAMRefreshToken();
}
std::string PluginContext::IAMToken() const {
  return config_->IAMToken();
}
bool PluginContext::IsLoggedIn() const {
  // Being logged in to either store is enough.
  return config_->IsLoggedIn() || cf_.IsLoggedIn();
}
bool PluginContext::IsSSLDisabled() const {
  return config_->IsSSLDisabled();
}
std::string PluginContext::Locale() const {
  return config_->Locale();
}

std::string PluginContext::Trace() const {
  std::string stored = config_->Trace();  // loads the file even when the environment decides
  std::string fromEnvironment = configuration::EnvTrace.Get(env_);
  return fromEnvironment.empty() ? stored : fromEnvironment;
}

std::string PluginContext::UserEmail() const {
  std::string email = config_->UserEmail();
  // The Cloud Foundry email is used only when the host store has none.
  return email.empty() ? cf_.UserEmail() : email;
}

bool PluginContext::VersionCheckEnabled() const {
  return !config_->CheckCLIVersionDisabled();
}

std::shared_ptr<PluginContext> createPluginContext(
    Environment& env, std::string pluginPath, std::shared_ptr<configuration::ReadWriter> config) {
  return std::make_shared<PluginContext>(env, std::move(config), std::move(pluginPath));
}

void RaiseConfigurationFault(const Error& error) {
  // Works on a copy so the caller's error is left as it was. Kind and display are always
  // overwritten, so the start-up code reports any load or save failure as a configuration error.
  Error fault = error;
  fault.kind = Error::Kind::Config;
  fault.shown = Error::Shown::Configuration;
  throw ConfigurationFault{std::move(fault)};
}

Status RequireHome(const Environment& env) {
  // Without a home the files would land in whatever directory the run starts in.
  if (!configuration::UserHomeDir(env).empty()) return {};
  return Fail(Error(std::string(kNoHomeDirectory), Error::Kind::Config),
              Error::Shown::Configuration);
}

std::shared_ptr<PluginContext> InitPluginContext(Environment& env, std::string_view pluginName) {
  // The home directory is checked before any store exists, so the stores never resolve paths
  // without one.
  if (auto home = RequireHome(env); !home) RaiseConfigurationFault(home.error());
  auto config = configuration::NewCoreConfig(env, RaiseConfigurationFault);
  return createPluginContext(env, configuration::PluginDir(env, pluginName), std::move(config));
}

}  // namespace kit
