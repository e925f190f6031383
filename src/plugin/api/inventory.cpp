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
  KIT_TRY_ASSIGN(const auto withBody, detail::ensureBody(std::move(response)));
  kit::Result<T> record = decode(withBody.body);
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

// A listing page, its resources read with `members`.
kit::Result<models::ResourcesResponse> fetchPage(const kit::rest::Client& client,
                                                 const kit::rest::Request& request,
                                                 models::ResourceMembers members) {
  return inventoryFetch<models::ResourcesResponse>(
      client, request,
      [members](const std::string& body) { return models::DecodeResourcesPage(body, members); });
}

// Walks the pages that follow `first`: each next page is the endpoint followed
// by the page's "next_url", when that is a path (NextPageURL). `visit` sees
// every page in order and returns true to stop the walk. A "next_url" seen
// before ends the walk with an error rather than going round for ever.
template <class Visit>
kit::Status walkPages(const kit::rest::Client& client, const std::string& endpoint,
                      models::ResourcesResponse first, models::ResourceMembers members,
                      Visit&& visit) {
  std::set<std::string> seen;
  models::ResourcesResponse page = std::move(first);
  while (true) {
    if (visit(page) || page.NextURL.empty()) return {};
    if (!seen.insert(page.NextURL).second) {
      return kit::Fail("The inventory service returned the page " + page.NextURL + " twice");
    }
    KIT_TRY_ASSIGN(const auto url, NextPageURL(endpoint, page.NextURL));
    KIT_TRY_ASSIGN(page, fetchPage(client, kit::rest::GetRequest(url), members));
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
  KIT_TRY(walkPages(rest(), endpoint(), std::move(first), models::ResourceMembers::All,
                    [&](models::ResourcesResponse& page) {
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
                                             models::ResourceMembers members,
                                             const PageVisitor& visit) const {
  auto request = kit::rest::GetRequest(collectionURL(endpoint()))
                     .Query("resource_plan_id", std::string(planPattern))
                     .Query("resource_group_id", context().CurrentResourceGroup().GUID);
  KIT_TRY_ASSIGN(auto first, fetchPage(rest(), request, members));
  return walkPages(rest(), endpoint(), std::move(first), members,
                   [&](models::ResourcesResponse& page) {
                     visit(page.Resources);
                     // The next page replaces this one; its resources go now.
                     page.Resources = {};
                     return false;
                   });
}

kit::Status InventoryClient::EachQDSResourcesPage(models::ResourceMembers members,
                                                  const PageVisitor& visit) const {
  KIT_TRY(getQDSResources(kDatabasePlans, members, visit));
  return getQDSResources(kMessagingPlans, members, visit);
}

kit::Result<std::vector<models::Resource>> InventoryClient::GetAllQDSResources() const {
  std::vector<models::Resource> resources;
  KIT_TRY(
      EachQDSResourcesPage(models::ResourceMembers::All, [&](models::List<models::Resource>& page) {
        for (auto& resource : page) resources.push_back(std::move(resource));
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
