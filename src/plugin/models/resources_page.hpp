// The fast reader behind DecodeJSON<ResourcesResponse>.
#pragma once

#include <optional>
#include <string_view>

#include "plugin/models/records.hpp"

namespace qst::models {

// The page when the text has the plain shape the fast reader takes; nullopt
// for anything it leaves to the general decoder (which then gives the result
// or the error). Where it gives a page, that page equals the general decoder's.
std::optional<ResourcesResponse> ReadResourcesPageFast(std::string_view text);

}  // namespace qst::models
