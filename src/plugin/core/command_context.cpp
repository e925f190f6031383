/*
 * Keeps the run's terminal and host context by reference and builds the inventory client lazily,
 * keeping the same client for the rest of the context's life.
 */
#include "plugin/core/command_context.hpp"

#include "kit/context/plugin_context.hpp"
#include "plugin/api/inventory.hpp"
#include "plugin/endpoints/endpoints.hpp"

namespace qst {

CommandContext::CommandContext(kit::terminal::UI& ui, kit::PluginContext& plugin)
    : ui(ui), plugin(plugin) {}

// Defined here, where InventoryClient is a complete type, so that the unique_ptr can delete it.
CommandContext::~CommandContext() = default;

const api::InventoryClient& CommandContext::Inventory() {
  // The endpoint is worked out from the environment, the console endpoint and the cloud name only
  // on this first call.
  if (!inventory_) {
    inventory_ = std::make_unique<api::InventoryClient>(api::NewInventoryClient(
        endpoints::InventoryEndpoint(plugin.Env(), plugin.ConsoleEndpoint(), plugin.CloudName()),
        plugin));
  }
  return *inventory_;
}

}  // namespace qst
