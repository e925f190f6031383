#include "plugin/api/inventory.hpp"

namespace qst::api {

kit::Result<models::Resource> InventoryClient::GetResource(std::string_view) const {
  return kit::Fail("not implemented yet");
}

kit::Result<std::vector<models::Resource>> InventoryClient::GetAllQDSResources() const {
  return kit::Fail("not implemented yet");
}

kit::Result<std::vector<models::Resource>> InventoryClient::getQDSResources(
    std::string_view) const {
  return kit::Fail("not implemented yet");
}

InventoryClient NewInventoryClient(std::string baseURL, kit::PluginContext& context) {
  return InventoryClient(kit::rest::Client(newHTTPClient(context)), context, std::move(baseURL));
}

}  // namespace qst::api
