// The steps the commands share: the inventory client of a command that names a
// deployment, the deployment lookup with the data-service endpoint and client
// that follow from it, the client for an object known only by its CRN, and the
// "printed" way of reporting a failed service call.
#pragma once

#include <optional>
#include <string_view>

#include "kit/context/plugin_context.hpp"
#include "kit/core/result.hpp"
#include "plugin/api/inventory.hpp"
#include "plugin/api/quillstone.hpp"
#include "plugin/core/command.hpp"
#include "plugin/core/failure.hpp"
#include "plugin/models/records.hpp"

namespace qst::commands {

// A command that names a deployment. Setup also creates the inventory client,
// which refreshes the IAM token once for the run.
class DeploymentCommand : public CommandBase {
 public:
  void Setup(kit::terminal::UI& ui, kit::PluginContext& context) override;

 protected:
  // Present once Setup has run.
  std::optional<api::InventoryClient> invClient_;
};

// A deployment found in the inventory and the data-service client of its
// environment and region.
struct DeploymentTarget {
  models::Resource resource;
  api::QuillstoneClient client;
};

// Looks the deployment up by name or CRN, derives its data-service base URL
// and builds a client that follows redirects. Every failure is returned as it
// came. Data-service calls must name the deployment by resource.CRN.
kit::Result<DeploymentTarget> LookupDeployment(const api::InventoryClient& inventory,
                                               kit::PluginContext& context,
                                               std::string_view nameOrCRN);

// The data-service client for an object known only by its CRN (a task or a
// backup): the CRN's environment, the fallback region. Fails with the endpoint
// error for a text that is not a CRN.
kit::Result<api::QuillstoneClient> ClientForCRN(kit::PluginContext& context, std::string_view crn,
                                                bool followRedirects);

// The data-service client for calls about no particular deployment (the
// current region).
kit::Result<api::QuillstoneClient> ClientForRegion(kit::PluginContext& context);

}  // namespace qst::commands
