// The fast paths of inventory listings, which can run to thousands of
// resources: reading pages and writing resources without a generic value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plugin/models/records.hpp"

namespace qst::models {

// The page when the text has the plain shape the fast reader takes; nullopt
// for anything it leaves to the general decoder (which then gives the result
// or the error). Where it gives a page, that page equals the general decoder's.
std::optional<ResourcesResponse> ReadResourcesPageFast(std::string_view text);

// Appends what kit::json::Write(Encode(resource), indent, depth) returns.
void AppendResourceJSON(std::string& out, const Resource& resource, int indent, int depth);

}  // namespace qst::models
