// The inventory service client: finds a deployment by name or CRN and lists
// the database and messaging instances of the current resource group.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/context/plugin_context.hpp"
#include "kit/core/result.hpp"
#include "plugin/api/client.hpp"
#include "plugin/models/records.hpp"
#include "plugin/models/resources_page.hpp"

namespace qst::api {

// Text that selects a lookup by CRN (case-sensitive).
inline constexpr std::string_view kCRNPrefix = "crn:v1:";
// Plan patterns of the listing: databases, then messaging.
inline constexpr std::string_view kDatabasePlans = "vaults-of-*";
inline constexpr std::string_view kMessagingPlans = "queues-of-*";

class InventoryClient : public Client {
 public:
  using Client::Client;

  // By CRN when the text starts with "crn:v1:" (the resource as the service
  // answered it), otherwise the first instance named exactly so, following
  // further pages until one matches; "Nothing found matching name <text>"
  // when none does.
  kit::Result<models::Resource> GetResource(std::string_view nameOrCRN) const;

  // Every "vaults-of-*" instance, then every "queues-of-*" instance of the
  // current resource group, all pages, in the service's order. Any failing page
  // fails the whole listing.
  kit::Result<std::vector<models::Resource>> GetAllQDSResources() const;

  // The same pages, each handed to `visit` as it arrives (nothing is kept
  // here): its resources as views, valid during the visit. A failing page ends
  // the walk with its error after the pages before it were visited.
  using PageVisitor = std::function<void(std::span<const models::ResourceView>)>;
  kit::Status EachQDSResourcesPage(const PageVisitor& visit) const;

 private:
  kit::Status getQDSResources(std::string_view planPattern, const PageVisitor& visit) const;
};

// The URL of the page that a listing's "next_url" names: the endpoint followed
// by it, when it is a path on the inventory's own host (it starts with "/" but
// not "//"). Anything else ("@host/x", "//host/x", "http://...") would send
// the bearer token elsewhere, and is an error that ends the walk.
kit::Result<std::string> NextPageURL(std::string_view endpoint, std::string_view nextURL);

// Refreshes the IAM token once (outcome ignored), then fixes the context's
// IAMToken as the "Authorization" of every request of this client.
InventoryClient NewInventoryClient(std::string baseURL, kit::PluginContext& context);

}  // namespace qst::api
