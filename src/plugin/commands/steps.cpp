/*
 * Shares the steps of the commands that name a deployment. DeploymentCommand::Setup prepares the
 * inventory client that LookupDeployment needs as a parameter. LookupDeployment turns the resource
 * into an endpoint and then a client. ClientForCRN and ClientForRegion build endpoints from the
 * CRN or the current region. Every failure is unwrapped and passed on as it came.
 */
#include "plugin/commands/steps.hpp"

#include <string>
#include <utility>

#include "kit/terminal/ui.hpp"
#include "plugin/endpoints/endpoints.hpp"

namespace qst::commands {

void DeploymentCommand::Setup(kit::terminal::UI& ui, kit::PluginContext& context) {
  // The base setup runs first, and only then is the inventory client built from the console
  // endpoint and cloud name.
  CommandBase::Setup(ui, context);
  // emplace replaces any client left by an earlier Setup.
  invClient_.emplace(api::NewInventoryClient(
      endpoints::InventoryEndpoint(context.Env(), context.ConsoleEndpoint(), context.CloudName()),
      context));
}

kit::Result<DeploymentTarget> LookupDeployment(const api::InventoryClient& inventory,
                                               kit::PluginContext& context,
                                               std::string_view nameOrCRN) {
  auto resource = inventory.GetResource(nameOrCRN);
  // The inventory error is returned unchanged, before any endpoint is derived.
  if (!resource) return kit::Fail(resource.error());
  auto endpoint = endpoints::QuillstoneFromResource(context.Env(), context.CloudName(), *resource);
  if (!endpoint) return kit::Fail(endpoint.error());
  auto client = api::NewQuillstoneClient(std::move(*endpoint), context);
  return DeploymentTarget{std::move(*resource), std::move(client)};
}

kit::Result<api::QuillstoneClient> ClientForCRN(kit::PluginContext& context, std::string_view crn,
                                                bool followRedirects) {
  auto endpoint = endpoints::QuillstoneFromCRN(context.Env(), context.CloudName(),
                                               context.CurrentRegion().Name, crn);
  if (!endpoint) return kit::Fail(endpoint.error());
  // followRedirects picks between the two client factories; the endpoint is the same either way.
  return followRedirects ? api::NewQuillstoneClient(std::move(*endpoint), context)
                         : api::NewNoRedirectQuillstoneClient(std::move(*endpoint), context);
}

kit::Result<api::QuillstoneClient> ClientForRegion(kit::PluginContext& context) {
  auto endpoint =
      endpoints::Quillstone(context.Env(), context.CloudName(), context.CurrentRegion().Name);
  if (!endpoint) return kit::Fail(endpoint.error());
  // A region client always follows redirects.
  return api::NewQuillstoneClient(std::move(*endpoint), context);
}

}  // namespace qst::commands
