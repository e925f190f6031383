#include "plugin/api/inventory.hpp"

#include <set>
#include <utility>

#include "kit/authentication/authentication.hpp"
#include "kit/rest/url.hpp"
#include "plugin/models/codec.hpp"

namespace qst::api {
namespace {

std::string collectionURL(const std::string& endpoint) {
  return endpoint + "/v1/resource_instances";
}

// Sends an inventory request. A failure answer is the inventory's decoded error
// when its body fills one, otherwise the REST layer's ErrorResponse (a failure
// never passes for an empty answer).
template <class T>
kit::Result<T> inventoryFetch(const kit::rest::Client& client, const kit::rest::Request& request) {
  models::InventoryError failure;
  auto response = client.Do(request, nullptr, [&failure](const kit::json::Value& value) {
    return models::Decode(value, failure);
  });
  if (!response) return kit::Fail(response.error());
  if (response->statusCode < 200 || response->statusCode > 299) {
    if (!failure.IsEmpty()) {
      return kit::Fail(failure.Text(), kit::Error::Kind::Http, response->statusCode);
    }
    return kit::Fail(kit::rest::ErrorResponse{response->statusCode, response->body}.ToError());
  }
  auto withBody = detail::ensureBody(std::move(response));
  if (!withBody) return kit::Fail(withBody.error());
  auto record = models::DecodeJSON<T>(withBody->body);
  if (!record) {
    return kit::Fail(
        kit::Error(record.error().message, kit::Error::Kind::Decode, withBody->statusCode));
  }
  return record;
}

// Walks the pages that follow `first`: each next page is the endpoint followed
// by the page's "next_url" (NextPageURL). `visit` sees every page in order and returns true
// to stop the walk. A "next_url" seen before ends the walk with an error
// rather than going round for ever.
template <class Visit>
kit::Status walkPages(const kit::rest::Client& client, const std::string& endpoint,
                      models::ResourcesResponse first, Visit&& visit) {
  std::set<std::string> seen;
  models::ResourcesResponse page = std::move(first);
  while (true) {
    if (visit(page) || page.NextURL.empty()) return {};
    if (!seen.insert(page.NextURL).second) {
      return kit::Fail("The inventory service returned the page " + page.NextURL + " twice");
    }
    auto url = NextPageURL(endpoint, page.NextURL);
    if (!url) return kit::Fail(url.error());
    auto next = inventoryFetch<models::ResourcesResponse>(client, kit::rest::GetRequest(*url));
    if (!next) return kit::Fail(next.error());
    page = std::move(*next);
  }
}

}  // namespace

kit::Result<std::string> NextPageURL(std::string_view endpoint, std::string_view nextURL) {
  if (!nextURL.starts_with('/') || nextURL.starts_with("//")) {
    return kit::Fail("The inventory service returned a next page that is not a path: " +
                     std::string(nextURL));
  }
  return std::string(endpoint) + std::string(nextURL);
}

kit::Result<models::Resource> InventoryClient::GetResource(std::string_view nameOrCRN) const {
  std::string url = collectionURL(endpoint());
  if (nameOrCRN.substr(0, kCRNPrefix.size()) == kCRNPrefix) {
    return inventoryFetch<models::Resource>(
        rest(), kit::rest::GetRequest(url + "/" + kit::rest::QueryEscape(nameOrCRN)));
  }

  auto first = inventoryFetch<models::ResourcesResponse>(
      rest(), kit::rest::GetRequest(url).Query("name", std::string(nameOrCRN)));
  if (!first) return kit::Fail(first.error());
  std::optional<models::Resource> match;
  KIT_TRY(walkPages(rest(), endpoint(), std::move(*first), [&](models::ResourcesResponse& page) {
    for (auto& resource : page.Resources) {
      if (resource.Name == nameOrCRN) {
        match = std::move(resource);
        return true;
      }
    }
    return false;
  }));
  if (!match || match->CRN.empty()) {
    return kit::Fail("Nothing found matching name " + std::string(nameOrCRN));
  }
  return *match;
}

kit::Status InventoryClient::getQDSResources(
    std::string_view planPattern, std::vector<models::List<models::Resource>>& pages) const {
  auto request = kit::rest::GetRequest(collectionURL(endpoint()))
                     .Query("resource_plan_id", std::string(planPattern))
                     .Query("resource_group_id", context().CurrentResourceGroup().GUID);
  auto first = inventoryFetch<models::ResourcesResponse>(rest(), request);
  if (!first) return kit::Fail(first.error());
  return walkPages(rest(), endpoint(), std::move(*first), [&](models::ResourcesResponse& page) {
    pages.push_back(std::move(page.Resources));
    return false;
  });
}

kit::Result<std::vector<models::Resource>> InventoryClient::GetAllQDSResources() const {
  // Pages are kept as they come and joined once at the end: thousands of
  // resources are then moved once instead of at every growth of one list.
  std::vector<models::List<models::Resource>> pages;
  KIT_TRY(getQDSResources(kDatabasePlans, pages));
  KIT_TRY(getQDSResources(kMessagingPlans, pages));
  std::size_t count = 0;
  for (const auto& page : pages) count += page.size();
  std::vector<models::Resource> resources;
  resources.reserve(count);
  for (auto& page : pages) {
    for (auto& resource : page) resources.push_back(std::move(resource));
    page = {};
  }
  return resources;
}

InventoryClient NewInventoryClient(std::string baseURL, kit::PluginContext& context) {
  // A failed refresh leaves the stored token in use; an expired one shows up as
  // the service's own answer.
  (void)kit::authentication::RefreshIAMToken(context);
  kit::rest::Header header;
  header.Add("Authorization", context.IAMToken());
  return InventoryClient(kit::rest::Client(newHTTPClient(context), std::move(header)), context,
                         std::move(baseURL));
}

}  // namespace qst::api
