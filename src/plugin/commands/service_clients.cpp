/*
 * Builds data-service clients. LookupDeployment goes from the inventory resource to its endpoint
 * and then to a client. ClientForCRN derives the endpoint from the CRN with the current region's
 * name. ClientForRegion uses the region alone. Each KIT_TRY_ASSIGN returns the first failure
 * unchanged, so no client exists unless every step succeeded.
 */
#include "plugin/commands/service_clients.hpp"

#include <utility>

#include "plugin/api/inventory.hpp"
#include "plugin/endpoints/endpoints.hpp"

namespace qst::commands {

kit::Result<DeploymentTarget> LookupDeployment(CommandContext& context,
                                               std::string_view nameOrCRN) {
  // The inventory client comes from the command context, not from a parameter.
  KIT_TRY_ASSIGN(auto resource, context.Inventory().GetResource(nameOrCRN));
  kit::PluginContext& plugin = context.plugin;
  KIT_TRY_ASSIGN(auto endpoint,
                 endpoints::QuillstoneFromResource(plugin.Env(), plugin.CloudName(), resource));
  auto client = api::NewQuillstoneClient(std::move(endpoint), plugin);
  return DeploymentTarget{std::move(resource), std::move(client)};
}

kit::Result<api::QuillstoneClient> ClientForCRN(kit::PluginContext& context, std::string_view crn,
                                                bool followRedirects) {
  KIT_TRY_ASSIGN(auto endpoint, endpoints::QuillstoneFromCRN(context.Env(), context.CloudName(),
                                                             context.CurrentRegion().Name, crn));
  // The caller chooses whether the client follows redirects; task polling passes false so that a
  // redirect shows up as a location.
  return followRedirects ? api::NewQuillstoneClient(std::move(endpoint), context)
                         : api::NewNoRedirectQuillstoneClient(std::move(endpoint), context);
}

kit::Result<api::QuillstoneClient> ClientForRegion(kit::PluginContext& context) {
  KIT_TRY_ASSIGN(auto endpoint, endpoints::Quillstone(context.Env(), context.CloudName(),
                                                      context.CurrentRegion().Name));
  // A region client always follows redirects.
  return api::NewQuillstoneClient(std::move(endpoint), context);
}

}  // namespace qst::commands
