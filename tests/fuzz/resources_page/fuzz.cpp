// Inventory pages: wherever the fast page reader gives a page, it must be the
// general decoder's page (in full, or in the members the listing table keeps),
// and it must never give one where the general decoder fails. The listing's
// output from the page's views (table rows and --json elements) must be the
// general decoder's, and a text the in-place reader gives up on must be left
// as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "kit/core/json_writer.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/models/parse.hpp"
#include "plugin/models/resources_page.hpp"

namespace {

using qst::models::ResourceMembers;
using qst::models::ResourcesResponse;

std::string row(std::string_view name, std::string_view region, std::string_view state,
                std::string_view crn) {
  return std::string(name) + "|" + std::string(region) + "|" + std::string(state) + "|" +
         std::string(crn) + "\n";
}

std::string listed(const ResourcesResponse& page) {
  std::string out = std::to_string(page.RowsCount) + " " + page.NextURL + "\n";
  for (const auto& r : page.Resources) out += row(r.Name, r.RegionID, r.State, r.CRN);
  return out;
}

// The table rows and --json elements of a listing, from records.
std::string listing(const ResourcesResponse& page) {
  std::string out = std::to_string(page.RowsCount) + " " + page.NextURL + "\n";
  for (const auto& r : page.Resources) {
    out += row(r.Name, r.RegionID, r.State, r.CRN) +
           kit::json::Write(qst::models::Encode(r), 1, 1) + "\n";
  }
  return out;
}

// The same from views.
std::string listing(const qst::models::ResourcesPage& page) {
  std::string out = std::to_string(page.RowsCount()) + " " + std::string(page.NextURL()) + "\n";
  for (const auto& r : page.Resources()) {
    out += row(r.Name, r.RegionID, r.State, r.CRN);
    qst::models::AppendListedResourceJSON(out, r);
    out += "\n";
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

  std::string buffer = text;
  auto inPlace = qst::models::ReadResourcesPageInPlace(buffer);
  if (inPlace && (!general || listing(*inPlace) != listing(*general))) std::abort();
  if (!inPlace && buffer != text) std::abort();  // given up on, but changed
  auto views = qst::models::ReadResourcesPage(text);
  if (views.has_value() != general.has_value()) std::abort();
  if (views && listing(*views) != listing(*general)) std::abort();
  return 0;
}
