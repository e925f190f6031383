// Base URLs of the two services: the Quillstone data-service API of a
// deployment's environment and region, and the platform's inventory service.
// Every call reads the environment variables afresh; nothing is cached.
#pragma once

#include <string>
#include <string_view>

#include "kit/core/environment.hpp"
#include "kit/core/result.hpp"
#include "plugin/models/records.hpp"

namespace qst::endpoints {

// When set (even to an empty value), the data-service base URL, used verbatim.
inline constexpr std::string_view kAPIVariable = "QDS_API";
// When set (even to an empty value), the region of QuillstoneFromCRN.
inline constexpr std::string_view kAPIRegionVariable = "QDS_API_REGION";
// When set (even to an empty value), the inventory base URL, used verbatim.
inline constexpr std::string_view kInventoryAPIVariable = "QDS_INVENTORY_API";

inline constexpr std::string_view kAPIPath = "/v4/norvale";

inline constexpr std::string_view kUnableToDerive = "Unable to derive API endpoint for Quillstone";
inline constexpr std::string_view kInvalidCRN = "Given CRN is in an invalid format";

// The environment key ("production", "staging", "dev-kx-01", ...) of a CRN
// under a cloud name: the CRN's service name suffix decides first, then the
// cloud name ("staging" or "stratos"); otherwise kUnableToDerive.
kit::Result<std::string> EnvironmentKey(std::string_view crn, std::string_view cloudName);

// "https://" + the environment's host with the region in its slot + "/v4/norvale".
// Fails for an unknown key, and for a region that is not a single host label
// (letters, digits, "-" and "_"; empty is let through), so that a region can
// never move the requests to another host.
kit::Result<std::string> EnvironmentURL(std::string_view key, std::string_view region);

// For calls about no particular deployment: the current region, as it is.
kit::Result<std::string> Quillstone(const kit::Environment& env, std::string_view cloudName,
                                    std::string_view currentRegion);

// For a deployment found in the inventory: its CRN and its region.
kit::Result<std::string> QuillstoneFromResource(const kit::Environment& env,
                                                std::string_view cloudName,
                                                const models::Resource& resource);

// For an object known only by its CRN (tasks, backups): the CRN must have
// exactly 10 fields; the region is FallbackRegion's.
kit::Result<std::string> QuillstoneFromCRN(const kit::Environment& env, std::string_view cloudName,
                                           std::string_view currentRegion, std::string_view crn);

// QDS_API_REGION when set; else the current region when it is "us-south" or
// "eu-de"; else "us-south".
std::string FallbackRegion(const kit::Environment& env, std::string_view currentRegion);

// QDS_INVENTORY_API when set; else the second-generation URLs when the
// console endpoint contains "cloud", the first-generation ones otherwise,
// the staging URL of the pair for the cloud name "staging".
std::string InventoryEndpoint(const kit::Environment& env, std::string_view consoleEndpoint,
                              std::string_view cloudName);

}  // namespace qst::endpoints
