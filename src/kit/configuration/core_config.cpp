/*
 * CFConfig and ReadWriter are typed front ends over a detail::Store each. Getters run a lambda
 * under Store::Read. Whole-record setters go through UpdateRecord, while token setters and
 * refreshes go through setTokens and refreshTokens, which name the file members they touch.
 * ReadWriter owns the platform store and a CFConfig, and its FinishWrites waits on both. The three
 * factory functions chain from an environment to paths to persistors.
 */
#include "kit/configuration/core_config.hpp"

#include <algorithm>

#include "kit/configuration/paths.hpp"
#include "kit/configuration/store.hpp"
#include "kit/core/split.hpp"

namespace kit::configuration {
namespace {

// The CF-Community repository is added only when no file exists. For an existing file, PluginRepos
// stays at its default, whatever the file later supplies.
CFConfigData cfDefaults(bool fileExists) {
  CFConfigData data;
  data.UAAOAuthClient = "cf";
  data.UAAOAuthClientSecret = "";
  if (!fileExists) {
    data.PluginRepos = std::vector<PluginRepo>{
        {std::string(kCFCommunityRepoName), std::string(kCFCommunityRepoURL)}};
  }
  return data;
}

// A top-level string member: its name in the file and its field.
template <class Data>
struct TokenMember {
  // The key of the member in the file, used by the member-wise writes.
  const char* name;
  // The matching field in the in-memory record, so one template serves both the CF token pair and
  // the IAM token pair.
  std::string Data::*field;
};

constexpr TokenMember<CFConfigData> kUAAToken{"AccessToken", &CFConfigData::AccessToken};
constexpr TokenMember<CFConfigData> kUAARefreshToken{"RefreshToken", &CFConfigData::RefreshToken};
constexpr TokenMember<SXConfigData> kIAMToken{"IAMToken", &SXConfigData::IAMToken};
constexpr TokenMember<SXConfigData> kIAMRefreshToken{"IAMRefreshToken",
                                                     &SXConfigData::IAMRefreshToken};

// Sets the members and their raw counterparts together, in one save.
template <class Data>
void setTokens(detail::Store<Data>& store,
               std::initializer_list<std::pair<TokenMember<Data>, std::string>> values) {
  // The same (name, value) pairs feed both the member list written to the file and the lambda
  // applying them in memory. Both tokens of a pair therefore land in one save.
  typename detail::Store<Data>::Members members;
  for (const auto& [member, value] : values) members.emplace_back(member.name, value);
  store.UpdateMembers(members, [&](Data& d) {
    for (const auto& [member, value] : values) d.*member.field = value;
  });
}

// One refresh under the file's lock, from the refresh token stored at that
// moment, both new tokens written back together.
template <class Data>
Result<std::string> refreshTokens(detail::Store<Data>& store, const TokenRefresh& refresh,
                                  TokenMember<Data> token, TokenMember<Data> refreshToken) {
  using Members = typename detail::Store<Data>::Members;
  // This carries the new token out of the first callback. It is returned only when the update
  // succeeds; otherwise KIT_TRY returns the error.
  std::string text;
  KIT_TRY(store.UpdateMembersFrom(
      [&](const Data& stored) -> Result<Members> {
        // refresh receives the refresh token read from the file under the lock, not the value
        // cached in memory. A refresh error propagates with nothing written.
        KIT_TRY_ASSIGN(auto pair, refresh(stored.*refreshToken.field));
        text = pair.token;
        // The order matters: the apply callback below reads members[0] as the token and members[1]
        // as the refresh token.
        return Members{{token.name, pair.token}, {refreshToken.name, pair.refreshToken}};
      },
      [&](Data& d, const Members& members) {
        d.*token.field = members[0].second;
        d.*refreshToken.field = members[1].second;
      }));
  return text;
}

}  // namespace

// "acme:kx:1" gives "acme", "norvale:kx:1" gives "stratos", and "norvale:kz2:1" gives "staging".
// Anything that does not split into exactly three parts gives "".
std::string CloudNameOf(std::string_view regionID) {
  if (regionID.empty()) return "";
  const auto parts = Split(regionID, ':');
  if (parts.size() != 3) return "";
  if (parts[0] != "norvale") return std::string(parts[0]);
  if (parts[1] == "kx") return "stratos";
  if (parts[1].starts_with("kz")) return "staging";
  return "";
}

// --- CFConfig ---

CFConfig::CFConfig(std::unique_ptr<Persistor> persistor, ErrorHandler onError) {
  // The file's existence is checked before the persistor moves into the store, because the
  // defaults depend on it.
  bool exists = persistor->Exists();
  store_ = std::make_unique<detail::Store<CFConfigData>>(std::move(persistor), std::move(onError),
                                                         cfDefaults(exists));
}

// The destructor is defined here, where Store is complete, so the unique_ptr can destroy it.
CFConfig::~CFConfig() = default;

CFConfigData CFConfig::Data() const {
  // Returns a full copy of the record, read under the store.
  return store_->Read([](const CFConfigData& d) { return d; });
}

// Every getter below reads one expression under Store::Read. The lambda captures nothing, so the
// expression may use only d.
#define KIT_CF_READ(expression) \
  return store_->Read([](const CFConfigData& d) { return expression; })

std::string CFConfig::APIEndpoint() const {
  KIT_CF_READ(d.Target);
}
std::string CFConfig::APIVersion() const {
  KIT_CF_READ(d.APIVersion);
}
std::uint64_t CFConfig::AsyncTimeout() const {
  KIT_CF_READ(d.AsyncTimeout);
}
std::string CFConfig::AuthenticationEndpoint() const {
  KIT_CF_READ(d.AuthorizationEndpoint);
}
std::string CFConfig::ColorEnabled() const {
  KIT_CF_READ(d.ColorEnabled);
}
OrganizationFields CFConfig::CurrentOrganization() const {
  KIT_CF_READ(d.OrganizationFields);
}
SpaceFields CFConfig::CurrentSpace() const {
  KIT_CF_READ(d.SpaceFields);
}
std::string CFConfig::DopplerEndpoint() const {
  KIT_CF_READ(d.DopplerEndpoint);
}
bool CFConfig::HasAPIEndpoint() const {
  // Both APIVersion and Target must be non-empty. A target without a version counts as no
  // endpoint.
  KIT_CF_READ(!d.APIVersion.empty() && !d.Target.empty());
}
bool CFConfig::HasTargetedOrganization() const {
  KIT_CF_READ(!d.OrganizationFields.GUID.empty() && !d.OrganizationFields.Name.empty());
}
bool CFConfig::HasTargetedSpace() const {
  KIT_CF_READ(!d.SpaceFields.GUID.empty() && !d.SpaceFields.Name.empty());
}
bool CFConfig::IsLoggedIn() const {
  KIT_CF_READ(!d.AccessToken.empty());
}
bool CFConfig::IsSSLDisabled() const {
  KIT_CF_READ(d.SSLDisabled);
}
std::string CFConfig::Locale() const {
  KIT_CF_READ(d.Locale);
}
std::string CFConfig::LoggregatorEndpoint() const {
  KIT_CF_READ(d.LoggregatorEndpoint);
}
std::string CFConfig::MinCFCLIVersion() const {
  KIT_CF_READ(d.MinCLIVersion);
}
std::string CFConfig::MinRecommendedCFCLIVersion() const {
  KIT_CF_READ(d.MinRecommendedCLIVersion);
}
std::optional<std::vector<PluginRepo>> CFConfig::PluginRepos() const {
  KIT_CF_READ(d.PluginRepos);
}
std::string CFConfig::RoutingAPIEndpoint() const {
  KIT_CF_READ(d.RoutingAPIEndpoint);
}
std::string CFConfig::SSHOAuthClient() const {
  KIT_CF_READ(d.SSHOAuthClient);
}
std::string CFConfig::Trace() const {
  KIT_CF_READ(d.Trace);
}
std::string CFConfig::UAAEndpoint() const {
  KIT_CF_READ(d.UaaEndpoint);
}
std::string CFConfig::UAAOAuthClient() const {
  KIT_CF_READ(d.UAAOAuthClient);
}
std::string CFConfig::UAAOAuthClientSecret() const {
  KIT_CF_READ(d.UAAOAuthClientSecret);
}
std::string CFConfig::UAARefreshToken() const {
  KIT_CF_READ(d.RefreshToken);
}
std::string CFConfig::UAAToken() const {
  KIT_CF_READ(d.AccessToken);
}
std::string CFConfig::UserEmail() const {
  // The access token is decoded again on each of these three calls.
  KIT_CF_READ(DecodeUAAToken(d.AccessToken).Email);
}
std::string CFConfig::UserGUID() const {
  KIT_CF_READ(DecodeUAAToken(d.AccessToken).UserGUID);
}
std::string CFConfig::Username() const {
  KIT_CF_READ(DecodeUAAToken(d.AccessToken).Username);
}

#undef KIT_CF_READ

void CFConfig::SetUAAToken(std::string token) {
  setTokens(*store_, {{kUAAToken, std::move(token)}});
}

void CFConfig::SetUAARefreshToken(std::string refreshToken) {
  setTokens(*store_, {{kUAARefreshToken, std::move(refreshToken)}});
}

void CFConfig::SetUAATokens(std::string token, std::string refreshToken) {
  // Both tokens go into one member-wise save, unlike calling the two single setters in turn.
  setTokens(*store_, {{kUAAToken, std::move(token)}, {kUAARefreshToken, std::move(refreshToken)}});
}

Result<std::string> CFConfig::RefreshUAATokens(const TokenRefresh& refresh) {
  return refreshTokens(*store_, refresh, kUAAToken, kUAARefreshToken);
}

void CFConfig::FinishWrites() {
  store_->FinishWrites();
}

// Unlike the token setters, this rewrites the whole record from memory.
void CFConfig::Update(const std::function<void(CFConfigData&)>& change) {
  store_->UpdateRecord(change);
}

// --- ReadWriter ---

ReadWriter::ReadWriter(std::unique_ptr<Persistor> cfPersistor,
                       std::unique_ptr<Persistor> sxPersistor, ErrorHandler onError)
    : sx_(std::make_unique<detail::Store<SXConfigData>>(
          std::move(sxPersistor), onError, SXConfigData{},
          [](SXConfigData& d) { d.SDKVersion = KitVersionText(); })),
      cf_(std::make_unique<configuration::CFConfig>(std::move(cfPersistor), onError)) {}

// Defined here for the same reason as ~CFConfig: Store must be complete when the unique_ptrs
// destroy it.
ReadWriter::~ReadWriter() = default;

SXConfigData ReadWriter::Data() const {
  return sx_->Read([](const SXConfigData& d) { return d; });
}

// This captures by reference, so an expression can use the getter's parameters.
#define KIT_SX_READ(expression) return sx_->Read([&](const SXConfigData& d) { return expression; })

std::string ReadWriter::APIEndpoint() const {
  KIT_SX_READ(d.APIEndpoint);
}
bool ReadWriter::HasAPIEndpoint() const {
  KIT_SX_READ(!d.APIEndpoint.empty());
}
std::string ReadWriter::ConsoleEndpoint() const {
  KIT_SX_READ(d.ConsoleEndpoint);
}
std::string ReadWriter::CloudName() const {
  // The cloud name is derived from RegionID on each call, never stored.
  KIT_SX_READ(CloudNameOf(d.RegionID));
}
std::string ReadWriter::CloudType() const {
  KIT_SX_READ(d.RegionType);
}
Region ReadWriter::CurrentRegion() const {
  // The double parentheses stop the braced initializer's commas from splitting the macro argument.
  KIT_SX_READ((Region{d.RegionID, d.Region, d.RegionType}));
}
bool ReadWriter::HasTargetedRegion() const {
  KIT_SX_READ(!d.Region.empty());
}
std::string ReadWriter::IAMEndpoint() const {
  KIT_SX_READ(d.IAMEndpoint);
}
std::string ReadWriter::IAMToken() const {
  KIT_SX_READ(d.IAMToken);
}
std::string ReadWriter::IAMRefreshToken() const {
  KIT_SX_READ(d.IAMRefreshToken);
}
IAMTokenInfo ReadWriter::IAMTokenInfo() const {
  KIT_SX_READ(DecodeIAMToken(d.IAMToken));
}
std::string ReadWriter::IAMID() const {
  KIT_SX_READ(DecodeIAMToken(d.IAMToken).IAMID);
}
std::string ReadWriter::UserEmail() const {
  KIT_SX_READ(DecodeIAMToken(d.IAMToken).Email);
}
bool ReadWriter::IsLoggedIn() const {
  KIT_SX_READ(!d.IAMToken.empty());
}
Account ReadWriter::CurrentAccount() const {
  KIT_SX_READ(d.Account);
}
bool ReadWriter::HasTargetedAccount() const {
  KIT_SX_READ(!d.Account.GUID.empty());
}
ResourceGroup ReadWriter::CurrentResourceGroup() const {
  KIT_SX_READ(d.ResourceGroup);
}
bool ReadWriter::HasTargetedResourceGroup() const {
  KIT_SX_READ(!d.ResourceGroup.GUID.empty() && !d.ResourceGroup.Name.empty());
}
std::optional<std::vector<PluginRepo>> ReadWriter::PluginRepos() const {
  KIT_SX_READ(d.PluginRepos);
}
std::optional<PluginRepo> ReadWriter::FindPluginRepo(std::string_view name) const {
  // A record without a repository list gives nullopt. Otherwise the first repository whose name
  // matches exactly is returned.
  return sx_->Read([&](const SXConfigData& d) -> std::optional<PluginRepo> {
    if (!d.PluginRepos) return std::nullopt;
    for (const auto& repo : *d.PluginRepos) {
      if (repo.Name == name) return repo;
    }
    return std::nullopt;
  });
}
bool ReadWriter::IsSSLDisabled() const {
  KIT_SX_READ(d.SSLDisabled);
}
std::int64_t ReadWriter::HTTPTimeout() const {
  KIT_SX_READ(d.HTTPTimeout);
}
std::string ReadWriter::CLIInfoEndpoint() const {
  KIT_SX_READ(d.CLIInfoEndpoint);
}
bool ReadWriter::CheckCLIVersionDisabled() const {
  KIT_SX_READ(d.CheckCLIVersionDisabled);
}
bool ReadWriter::UsageStatsDisabled() const {
  KIT_SX_READ(d.UsageStatsDisabled);
}
std::int64_t ReadWriter::UpdateCheckInterval() const {
  KIT_SX_READ(d.UpdateCheckInterval);
}
std::int64_t ReadWriter::UpdateRetryCheckInterval() const {
  KIT_SX_READ(d.UpdateRetryCheckInterval);
}
std::int64_t ReadWriter::UpdateNotificationInterval() const {
  KIT_SX_READ(d.UpdateNotificationInterval);
}
std::string ReadWriter::Locale() const {
  KIT_SX_READ(d.Locale);
}
std::string ReadWriter::Trace() const {
  KIT_SX_READ(d.Trace);
}
std::string ReadWriter::ColorEnabled() const {
  KIT_SX_READ(d.ColorEnabled);
}
std::string ReadWriter::SDKVersion() const {
  KIT_SX_READ(d.SDKVersion);
}

#undef KIT_SX_READ

// The reference lives only as long as this ReadWriter, which owns the CFConfig.
CFConfig& ReadWriter::CFConfig() {
  return *cf_;
}

void ReadWriter::SetIAMToken(std::string token) {
  setTokens(*sx_, {{kIAMToken, std::move(token)}});
}

void ReadWriter::SetIAMRefreshToken(std::string refreshToken) {
  setTokens(*sx_, {{kIAMRefreshToken, std::move(refreshToken)}});
}

void ReadWriter::SetIAMTokens(std::string token, std::string refreshToken) {
  setTokens(*sx_, {{kIAMToken, std::move(token)}, {kIAMRefreshToken, std::move(refreshToken)}});
}

Result<std::string> ReadWriter::RefreshIAMTokens(const TokenRefresh& refresh) {
  return refreshTokens(*sx_, refresh, kIAMToken, kIAMRefreshToken);
}

void ReadWriter::FinishWrites() {
  // The platform store's pending write is awaited first, then the CF file's.
  sx_->FinishWrites();
  cf_->FinishWrites();
}

// The reference capture lets the statement read the setter's parameter inside the record update.
#define KIT_SX_SET(statement) sx_->UpdateRecord([&](SXConfigData& d) { statement; })

void ReadWriter::SetAPIEndpoint(std::string endpoint) {
  KIT_SX_SET(d.APIEndpoint = endpoint);
}
void ReadWriter::SetConsoleEndpoint(std::string endpoint) {
  KIT_SX_SET(d.ConsoleEndpoint = endpoint);
}
void ReadWriter::SetRegion(const Region& region) {
  // All three region fields change in one update, so the file never holds a mixed region.
  KIT_SX_SET(d.RegionID = region.ID; d.Region = region.Name; d.RegionType = region.Type);
}
void ReadWriter::SetIAMEndpoint(std::string endpoint) {
  KIT_SX_SET(d.IAMEndpoint = endpoint);
}
void ReadWriter::SetAccount(const Account& account) {
  KIT_SX_SET(d.Account = account);
}
void ReadWriter::SetResourceGroup(const ResourceGroup& group) {
  KIT_SX_SET(d.ResourceGroup = group);
}
void ReadWriter::SetSSLDisabled(bool disabled) {
  KIT_SX_SET(d.SSLDisabled = disabled);
}
void ReadWriter::SetHTTPTimeout(std::int64_t seconds) {
  KIT_SX_SET(d.HTTPTimeout = seconds);
}
void ReadWriter::SetLocale(std::string locale) {
  KIT_SX_SET(d.Locale = locale);
}
void ReadWriter::SetTrace(std::string trace) {
  KIT_SX_SET(d.Trace = trace);
}
void ReadWriter::SetColorEnabled(std::string enabled) {
  KIT_SX_SET(d.ColorEnabled = enabled);
}

#undef KIT_SX_SET

void ReadWriter::Update(const std::function<void(SXConfigData&)>& change) {
  sx_->UpdateRecord(change);
}

// --- construction ---

std::shared_ptr<ReadWriter> NewCoreConfig(Environment& env, ErrorHandler onError) {
  // Both file paths are resolved from the environment.
  return NewCoreConfigFromPath(CFConfigFilePath(env), ConfigFilePath(env), env, std::move(onError));
}

std::shared_ptr<ReadWriter> NewCoreConfigFromPath(const std::string& cfConfigPath,
                                                  const std::string& sxConfigPath, Environment& env,
                                                  ErrorHandler onError) {
  // Each path gets its own DiskPersistor, so the two files load and save independently.
  return NewCoreConfigFromPersistor(std::make_unique<DiskPersistor>(cfConfigPath, env),
                                    std::make_unique<DiskPersistor>(sxConfigPath, env),
                                    std::move(onError));
}

std::shared_ptr<ReadWriter> NewCoreConfigFromPersistor(std::unique_ptr<Persistor> cfPersistor,
                                                       std::unique_ptr<Persistor> sxPersistor,
                                                       ErrorHandler onError) {
  return std::make_shared<ReadWriter>(std::move(cfPersistor), std::move(sxPersistor),
                                      std::move(onError));
}

}  // namespace kit::configuration
