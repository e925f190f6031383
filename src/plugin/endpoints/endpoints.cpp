/*
 * Works out the base URLs of the data service and of the inventory service. Each public entry
 * point first returns its override environment variable when set. Otherwise derive runs
 * EnvironmentKey, which maps the CRN's service-name suffix or the cloud name to an environment
 * key, and then EnvironmentURL, which fills that environment's host template with the region.
 * QuillstoneFromCRN also insists on a ten-field CRN and takes its region from FallbackRegion
 * instead of the current region.
 */
#include "plugin/endpoints/endpoints.hpp"

#include <array>
#include <utility>

#include "service_settings.hpp"

namespace qst::endpoints {
namespace {

// The placeholder a host template carries for the region; only its first occurrence is replaced.
constexpr std::string_view kRegionSlot = "%s";

struct EnvironmentEntry {
  std::string_view key;
  std::string_view hostTemplate;
};

// Environment key to data-service host; each host holds one "%s" region slot.
constexpr std::array<EnvironmentEntry, 8> kEnvironments = {{
    {"production", qst::settings::kQDSHostProduction},
    {"staging", qst::settings::kQDSHostStaging},
    {"preproduction", qst::settings::kQDSHostPreproduction},
    {"dev-kx-01", qst::settings::kQDSHostDevKx01},
    {"dev-kx-02", qst::settings::kQDSHostDevKx02},
    {"dev-kx-03", qst::settings::kQDSHostDevKx03},
    {"test-kx-01", qst::settings::kQDSHostTestKx01},
    {"pipeline", qst::settings::kQDSHostPipeline},
}};

// Service-name suffixes of the non-production environments, checked in order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kSuffixes = {{
    {"-pipeline", "pipeline"},
    {"-dev-kx-01", "dev-kx-01"},
    {"-dev-kx-02", "dev-kx-02"},
    {"-dev-kx-03", "dev-kx-03"},
    {"-test-kx-01", "test-kx-01"},
    {"-preproduction", "preproduction"},
}};

// FallbackRegion's accepted current regions; the first entry is also its default.
constexpr std::array<std::string_view, 2> kFallbackRegions = {"us-south", "eu-de"};

// A CRN is accepted only with exactly 10 colon-separated fields, and the service name is field 4
// counting from 0, e.g. "e" in "a:b:c:d:e:f:g:h:i:j".
constexpr std::size_t kCRNFields = 10;
constexpr std::size_t kServiceNameField = 4;

// Counts colons plus one, so empty fields count too: "" gives 1 and "a::b" gives 3.
std::size_t fieldCount(std::string_view crn) {
  std::size_t count = 1;
  for (char c : crn) count += c == ':';
  return count;
}

// Field `index` (from 0) of the CRN split at every ":", empty when missing.
std::string_view field(std::string_view crn, std::size_t index) {
  // Drops one field per step; running out of colons before `index` means the field is missing,
  // e.g. field("a:b", 5) is empty while field("a:b:c", 1) is "b".
  for (std::size_t i = 0; i < index; ++i) {
    auto colon = crn.find(':');
    if (colon == std::string_view::npos) return {};
    crn.remove_prefix(colon + 1);
  }
  // For the last field find returns npos, and substr then keeps the whole remainder.
  return crn.substr(0, crn.find(':'));
}

// Accepts only ASCII letters, digits, "-" and "_"; an empty region passes because the loop never
// runs.
bool isHostLabel(std::string_view region) {
  for (char c : region) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Shared by the three Quillstone entry points once their override variable is unset; either step's
// failure is returned unchanged.
kit::Result<std::string> derive(std::string_view cloudName, std::string_view crn,
                                std::string_view region) {
  KIT_TRY_ASSIGN(auto key, EnvironmentKey(crn, cloudName));
  return EnvironmentURL(key, region);
}

}  // namespace

kit::Result<std::string> EnvironmentKey(std::string_view crn, std::string_view cloudName) {
  // Empty when the CRN has fewer than five fields (Quillstone passes ""), and then no suffix
  // matches, leaving the decision to the cloud name.
  std::string_view serviceName = field(crn, kServiceNameField);
  // Suffixes win over the cloud name, so a service named "svc-pipeline" under the cloud "stratos"
  // still gives "pipeline".
  for (const auto& [suffix, key] : kSuffixes) {
    if (serviceName.ends_with(suffix)) return std::string(key);
  }
  if (cloudName == "staging") return std::string("staging");
  if (cloudName == "stratos") return std::string("production");
  return kit::Fail(std::string(kUnableToDerive));
}

kit::Result<std::string> EnvironmentURL(std::string_view key, std::string_view region) {
  for (const auto& entry : kEnvironments) {
    if (entry.key != key) continue;
    // The region is checked only once a key has matched, so an unknown key fails with the plain
    // message whatever the region.
    if (!isHostLabel(region)) {
      return kit::Fail(std::string(kUnableToDerive) + ": invalid region name \"" +
                       std::string(region) + "\"");
    }
    std::string host(entry.hostTemplate);
    auto slot = host.find(kRegionSlot);
    // A template without the slot is used as it is and the region is ignored; an empty region
    // simply removes the slot.
    if (slot != std::string::npos) host.replace(slot, kRegionSlot.size(), region);
    return "https://" + host + std::string(kAPIPath);
  }
  return kit::Fail(std::string(kUnableToDerive));
}

kit::Result<std::string> Quillstone(const kit::Environment& env, std::string_view cloudName,
                                    std::string_view currentRegion) {
  if (auto api = env.Getenv(kAPIVariable)) return *api;
  // Without a CRN only the cloud name can pick the environment; the current region is passed on
  // unchecked until EnvironmentURL.
  return derive(cloudName, "", currentRegion);
}

kit::Result<std::string> QuillstoneFromResource(const kit::Environment& env,
                                                std::string_view cloudName,
                                                const models::Resource& resource) {
  if (auto api = env.Getenv(kAPIVariable)) return *api;
  return derive(cloudName, resource.CRN, resource.RegionID);
}

kit::Result<std::string> QuillstoneFromCRN(const kit::Environment& env, std::string_view cloudName,
                                           std::string_view currentRegion, std::string_view crn) {
  if (auto api = env.Getenv(kAPIVariable)) return *api;
  // Checked only after the override, so a set QDS_API skips the CRN format check.
  if (fieldCount(crn) != kCRNFields) return kit::Fail(std::string(kInvalidCRN));
  return derive(cloudName, crn, FallbackRegion(env, currentRegion));
}

std::string FallbackRegion(const kit::Environment& env, std::string_view currentRegion) {
  // A set but empty variable yields "", which EnvironmentURL lets through and which then empties
  // the host's region slot.
  if (auto region = env.Getenv(kAPIRegionVariable)) return *region;
  for (auto region : kFallbackRegions) {
    // A current region outside the list, such as "jp-tok", falls through to "us-south".
    if (currentRegion == region) return std::string(region);
  }
  return std::string(kFallbackRegions.front());
}

std::string InventoryEndpoint(const kit::Environment& env, std::string_view consoleEndpoint,
                              std::string_view cloudName) {
  if (auto api = env.Getenv(kInventoryAPIVariable)) return *api;
  bool staging = cloudName == "staging";
  // A plain substring test anywhere in the console endpoint picks the generation; the cloud name
  // only picks staging or production within the pair.
  if (consoleEndpoint.find("cloud") != std::string_view::npos) {
    return staging ? qst::settings::kInventoryV2StagingURL
                   : qst::settings::kInventoryV2ProductionURL;
  }
  return staging ? qst::settings::kInventoryV1StagingURL : qst::settings::kInventoryV1ProductionURL;
}

}  // namespace qst::endpoints
