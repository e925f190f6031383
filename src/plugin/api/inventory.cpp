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
// never passes for an empty answer). `decode` reads a success answer's body.
template <class T, class Decode>
kit::Result<T> inventoryFetch(const kit::rest::Client& client, const kit::rest::Request& request,
                              Decode&& decode) {
  models::InventoryError failure;
  KIT_TRY_ASSIGN(auto response,
                 client.Do(request, nullptr, [&failure](const kit::json::Value& value) {
                   return models::Decode(value, failure);
                 }));
  if (response.statusCode < 200 || response.statusCode > 299) {
    if (!failure.IsEmpty()) {
      return kit::Fail(failure.Text(), kit::Error::Kind::Http, response.statusCode);
    }
    return kit::Fail(kit::rest::ErrorResponse{response.statusCode, response.body}.ToError());
  }
  KIT_TRY_ASSIGN(auto withBody, detail::ensureBody(std::move(response)));
  // The body is handed over: a listing page is read in place.
  kit::Result<T> record = decode(std::move(withBody.body));
  if (!record) {
    return kit::Fail(
        kit::Error(record.error().message, kit::Error::Kind::Decode, withBody.statusCode));
  }
  return record;
}

template <class T>
kit::Result<T> inventoryFetch(const kit::rest::Client& client, const kit::rest::Request& request) {
  return inventoryFetch<T>(client, request,
                           [](const std::string& body) { return models::DecodeJSON<T>(body); });
}

// A listing page, as views into its own body.
kit::Result<models::ResourcesPage> fetchPage(const kit::rest::Client& client,
                                             const kit::rest::Request& request) {
  return inventoryFetch<models::ResourcesPage>(
      client, request, [](std::string body) { return models::ReadResourcesPage(std::move(body)); });
}

std::string_view nextURL(const models::ResourcesResponse& page) {
  return page.NextURL;
}

std::string_view nextURL(const models::ResourcesPage& page) {
  return page.NextURL();
}

// Walks the pages that follow `first`: each next page is the endpoint followed
// by the page's "next_url", when that is a path (NextPageURL), fetched with
// `fetch`. `visit` sees every page in order and returns true to stop the walk.
// A "next_url" seen before ends the walk with an error rather than going round
// for ever.
template <class Page, class Fetch, class Visit>
kit::Status walkPages(const std::string& endpoint, Page first, Fetch&& fetch, Visit&& visit) {
  std::set<std::string, std::less<>> seen;
  Page page = std::move(first);
  while (true) {
    if (visit(page) || nextURL(page).empty()) return {};
    const std::string next(nextURL(page));
    if (!seen.insert(next).second) {
      return kit::Fail("The inventory service returned the page " + next + " twice");
    }
    // The next page replaces this one, which goes now.
    page = Page{};
    KIT_TRY_ASSIGN(const auto url, NextPageURL(endpoint, next));
    KIT_TRY_ASSIGN(page, fetch(kit::rest::GetRequest(url)));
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

  KIT_TRY_ASSIGN(auto first,
                 inventoryFetch<models::ResourcesResponse>(
                     rest(), kit::rest::GetRequest(url).Query("name", std::string(nameOrCRN))));
  std::optional<models::Resource> match;
  const auto fetch = [this](const kit::rest::Request& request) {
    return inventoryFetch<models::ResourcesResponse>(rest(), request);
  };
  KIT_TRY(walkPages(endpoint(), std::move(first), fetch, [&](models::ResourcesResponse& page) {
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

kit::Status InventoryClient::getQDSResources(std::string_view planPattern,
                                             const PageVisitor& visit) const {
  auto request = kit::rest::GetRequest(collectionURL(endpoint()))
                     .Query("resource_plan_id", std::string(planPattern))
                     .Query("resource_group_id", context().CurrentResourceGroup().GUID);
  const auto fetch = [this](const kit::rest::Request& next) { return fetchPage(rest(), next); };
  KIT_TRY_ASSIGN(auto first, fetch(request));
  return walkPages(endpoint(), std::move(first), fetch, [&](const models::ResourcesPage& page) {
    visit(page.Resources());
    return false;
  });
}

kit::Status InventoryClient::EachQDSResourcesPage(const PageVisitor& visit) const {
  KIT_TRY(getQDSResources(kDatabasePlans, visit));
  return getQDSResources(kMessagingPlans, visit);
}

kit::Result<std::vector<models::Resource>> InventoryClient::GetAllQDSResources() const {
  std::vector<models::Resource> resources;
  KIT_TRY(EachQDSResourcesPage([&](std::span<const models::ResourceView> page) {
    for (const auto& resource : page) resources.push_back(models::ToResource(resource));
  }));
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
