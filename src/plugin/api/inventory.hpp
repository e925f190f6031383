// The inventory service client: finds a deployment by name or CRN and lists
// the database and messaging instances of the current resource group.
#pragma once

#include <functional>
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
  // here), its resources read with `members`. A failing page ends the walk
  // with its error after the pages before it were visited.
  using PageVisitor = std::function<void(models::List<models::Resource>&)>;
  kit::Status EachQDSResourcesPage(models::ResourceMembers members, const PageVisitor& visit) const;

 private:
  kit::Status getQDSResources(std::string_view planPattern, models::ResourceMembers members,
                              const PageVisitor& visit) const;
};

// Refreshes the IAM token once (outcome ignored), then fixes the context's
// IAMToken as the "Authorization" of every request of this client.
InventoryClient NewInventoryClient(std::string baseURL, kit::PluginContext& context);

}  // namespace qst::api
