// Inventory pages: wherever the fast page reader gives a page, it must be the
// general decoder's page (in full, or in the members the listing table keeps),
// and it must never give one where the general decoder fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "kit/core/json_writer.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/models/parse.hpp"
#include "plugin/models/resources_page.hpp"

namespace {

using qst::models::ResourceMembers;
using qst::models::ResourcesResponse;

std::string listed(const ResourcesResponse& page) {
  std::string out = std::to_string(page.RowsCount) + " " + page.NextURL + "\n";
  for (const auto& r : page.Resources) {
    out += r.Name + "|" + r.RegionID + "|" + r.State + "|" + r.CRN + "\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto json = qst::models::ParseJSON(text);
  std::optional<ResourcesResponse> general;
  if (json) {
    auto page = qst::models::Decode<ResourcesResponse>(*json);
    if (page) general = std::move(*page);
  }
  auto fast = qst::models::ReadResourcesPageFast(text, ResourceMembers::All);
  auto fastListed = qst::models::ReadResourcesPageFast(text, ResourceMembers::Listed);
  if ((fast || fastListed) && !general) std::abort();  // a page where the decoder fails
  if (fast && kit::json::Write(qst::models::Encode(*fast)) !=
                  kit::json::Write(qst::models::Encode(*general))) {
    std::abort();
  }
  if (fastListed && listed(*fastListed) != listed(*general)) std::abort();
  return 0;
}
