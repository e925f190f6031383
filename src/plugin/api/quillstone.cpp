#include "plugin/api/quillstone.hpp"

namespace qst::api {

kit::Result<models::List<models::Deployable>> QuillstoneClient::Deployables() const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::List<models::Group>> QuillstoneClient::DeployablesGroups(
    std::string_view deployableType) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::DeploymentWrapper> QuillstoneClient::Deployment(
    std::string_view deploymentID) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::List<models::Group>> QuillstoneClient::DeploymentGroups(
    std::string_view deploymentID) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::TaskWrapper> QuillstoneClient::DeploymentGroupsSet(
    std::string_view deploymentID, std::string_view groupID, const models::SetGroup& group) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::ConnectionWrapper> QuillstoneClient::Connections(
    std::string_view deploymentID, std::string_view userName) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::ConnectionWrapper> QuillstoneClient::ConnectionsWithPassword(
    std::string_view deploymentID, std::string_view userName, std::string_view password,
    std::string_view certificateRoot) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::TaskWrapper> QuillstoneClient::UserCreate(std::string_view deploymentID,
                                                              std::string_view userName,
                                                              std::string_view password) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::TaskWrapper> QuillstoneClient::UserDelete(std::string_view deploymentID,
                                                              std::string_view userName) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::TaskWrapper> QuillstoneClient::UserUpdate(std::string_view deploymentID,
                                                              std::string_view userName,
                                                              std::string_view password) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::TaskWrapper> QuillstoneClient::ConfigurationUpdate(
    std::string_view deploymentID, const models::ConfigurationSettings& settings) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::List<models::WhitelistIPAddress>> QuillstoneClient::WhitelistedIPAddresses(
    std::string_view deploymentID) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::TaskWrapper> QuillstoneClient::WhitelistIPAddressAdd(
    std::string_view deploymentID, std::string_view address, std::string_view description) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::TaskWrapper> QuillstoneClient::WhitelistIPAddressDelete(
    std::string_view deploymentID, std::string_view address) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::List<models::Backup>> QuillstoneClient::Backups(
    std::string_view deploymentID) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::TaskWrapper> QuillstoneClient::BackupNow(std::string_view deploymentID) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::BackupWrapper> QuillstoneClient::Backup(std::string_view backupID) const {
  return kit::Fail("not implemented yet");
}

kit::Result<models::List<models::Task>> QuillstoneClient::Tasks(
    std::string_view deploymentID) const {
  return kit::Fail("not implemented yet");
}

kit::Result<TaskLookup> QuillstoneClient::Task(std::string_view taskID) const {
  return kit::Fail("not implemented yet");
}

QuillstoneClient NewQuillstoneClient(std::string baseURL, kit::PluginContext& context) {
  return QuillstoneClient(kit::rest::Client(newHTTPClient(context)), context, std::move(baseURL));
}
QuillstoneClient NewNoRedirectQuillstoneClient(std::string baseURL, kit::PluginContext& context) {
  return QuillstoneClient(kit::rest::Client(newHTTPClient(context, false)), context,
                          std::move(baseURL));
}

}  // namespace qst::api
