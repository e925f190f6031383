// The fast paths of inventory listings, which can run to thousands of
// resources: reading pages and writing resources without a generic value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/core/result.hpp"
#include "plugin/models/records.hpp"

namespace qst::models {

// Which members of each resource a page reader keeps.
enum class ResourceMembers {
  All,
  // Only Name, RegionID, State and CRN (what the listing table shows); the
  // others are checked as the general decoder checks them but left empty.
  Listed,
};

// The page when the text has the plain shape the fast reader takes; nullopt
// for anything it leaves to the general decoder (which then gives the result
// or the error). Where it gives a page, that page equals the general decoder's
// (with `members` Listed: in the members it keeps).
std::optional<ResourcesResponse> ReadResourcesPageFast(
    const std::string& text, ResourceMembers members = ResourceMembers::All);

// DecodeJSON<ResourcesResponse>, keeping `members` where the fast reader takes
// the page (the general decoder fills every member).
kit::Result<ResourcesResponse> DecodeResourcesPage(const std::string& text,
                                                   ResourceMembers members);

// Appends what kit::json::Write(Encode(resource), indent, depth) returns.
void AppendResourceJSON(std::string& out, const Resource& resource, int indent, int depth);

}  // namespace qst::models
