// The data-service clients of the commands: the one of a deployment found in
// the inventory, the one for an object known only by its CRN, and the one of
// the current region. Each is made when the command needs it, and making it
// refreshes the Cloud Foundry token.
#pragma once

#include <string_view>

#include "kit/context/plugin_context.hpp"
#include "kit/core/result.hpp"
#include "plugin/api/quillstone.hpp"
#include "plugin/core/command_context.hpp"
#include "plugin/models/records.hpp"

namespace qst::commands {

// A deployment found in the inventory and the data-service client of its
// environment and region.
struct DeploymentTarget {
  models::Resource resource;
  api::QuillstoneClient client;
};

// Looks the deployment up by name or CRN through the context's inventory
// client, derives its data-service base URL and builds a client that follows
// redirects. Every failure is returned as it came. Data-service calls must
// name the deployment by resource.CRN.
kit::Result<DeploymentTarget> LookupDeployment(CommandContext& context, std::string_view nameOrCRN);

// The data-service client for an object known only by its CRN (a task or a
// backup): the CRN's environment, the fallback region. Fails with the endpoint
// error for a text that is not a CRN.
kit::Result<api::QuillstoneClient> ClientForCRN(kit::PluginContext& context, std::string_view crn,
                                                bool followRedirects);

// The data-service client for calls about no particular deployment (the
// current region).
kit::Result<api::QuillstoneClient> ClientForRegion(kit::PluginContext& context);

}  // namespace qst::commands
