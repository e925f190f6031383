// The Quillstone data-service client: one method per service operation. Every
// path segment taken from an argument is form-encoded ("/" as %2F, ":" as %3A,
// " " as "+"). Every request carries the context's IAMToken as "Authorization",
// read when the request is made; the client's default "Authorization" (the
// Cloud Foundry token) reaches the wire only when that token is empty.
#pragma once

#include <string>
#include <string_view>

#include "kit/context/plugin_context.hpp"
#include "kit/core/result.hpp"
#include "plugin/api/client.hpp"
#include "plugin/models/records.hpp"

namespace qst::api {

// A task lookup: the task, and the absolute URL a 303 answer pointed to ("" for
// any other answer).
struct TaskLookup {
  models::TaskWrapper Task;
  std::string Location;
};

class QuillstoneClient : public Client {
 public:
  using Client::Client;

  // GET /deployables -> the "deployables" list.
  kit::Result<models::List<models::Deployable>> Deployables() const;
  // GET /deployables/{type}/groups -> the "groups" list.
  kit::Result<models::List<models::Group>> DeployablesGroups(std::string_view deployableType) const;

  // GET /deployments/{id}
  kit::Result<models::DeploymentWrapper> Deployment(std::string_view deploymentID) const;
  // GET /deployments/{id}/groups -> the "groups" list.
  kit::Result<models::List<models::Group>> DeploymentGroups(std::string_view deploymentID) const;
  // PATCH /deployments/{id}/groups/{group} with the SetGroup.
  kit::Result<models::TaskWrapper> DeploymentGroupsSet(std::string_view deploymentID,
                                                       std::string_view groupID,
                                                       const models::SetGroup& group) const;

  // GET /deployments/{id}/users/{user}/connections
  kit::Result<models::ConnectionWrapper> Connections(std::string_view deploymentID,
                                                     std::string_view userName) const;
  // POST /deployments/{id}/users/{user}/connections with {"password","certificate_root"}.
  kit::Result<models::ConnectionWrapper> ConnectionsWithPassword(
      std::string_view deploymentID, std::string_view userName, std::string_view password,
      std::string_view certificateRoot) const;

  // POST /deployments/{id}/users with {"user":{"username","password"}}.
  kit::Result<models::TaskWrapper> UserCreate(std::string_view deploymentID,
                                              std::string_view userName,
                                              std::string_view password) const;
  // DELETE /deployments/{id}/users/{user}
  kit::Result<models::TaskWrapper> UserDelete(std::string_view deploymentID,
                                              std::string_view userName) const;
  // PATCH /deployments/{id}/users/{user} with {"user":{"password"}}.
  kit::Result<models::TaskWrapper> UserUpdate(std::string_view deploymentID,
                                              std::string_view userName,
                                              std::string_view password) const;

  // PATCH /deployments/{id}/configuration with the settings as one compact JSON
  // object, names ascending, values as given (a Raw value that is not valid
  // JSON fails before anything is sent).
  kit::Result<models::TaskWrapper> ConfigurationUpdate(
      std::string_view deploymentID, const models::ConfigurationSettings& settings) const;

  // GET /deployments/{id}/whitelists/ip_addresses -> the "ip_addresses" list.
  kit::Result<models::List<models::WhitelistIPAddress>> WhitelistedIPAddresses(
      std::string_view deploymentID) const;
  // POST /deployments/{id}/whitelists/ip_addresses with {"ip_address":{"address","description"}}.
  kit::Result<models::TaskWrapper> WhitelistIPAddressAdd(std::string_view deploymentID,
                                                         std::string_view address,
                                                         std::string_view description) const;
  // DELETE /deployments/{id}/whitelists/ip_addresses/{address}
  kit::Result<models::TaskWrapper> WhitelistIPAddressDelete(std::string_view deploymentID,
                                                            std::string_view address) const;

  // GET /deployments/{id}/backups -> the "backups" list.
  kit::Result<models::List<models::Backup>> Backups(std::string_view deploymentID) const;
  // POST /deployments/{id}/backups, no body.
  kit::Result<models::TaskWrapper> BackupNow(std::string_view deploymentID) const;
  // GET /backups/{backup id}
  kit::Result<models::BackupWrapper> Backup(std::string_view backupID) const;

  // GET /deployments/{id}/tasks -> the "tasks" list.
  kit::Result<models::List<models::Task>> Tasks(std::string_view deploymentID) const;
  // GET /tasks/{task id}. The answer is read whatever its status: an "errors"
  // text in it fails the lookup with an ErrorResponse of the status and that
  // text; any other failure status fails it with the status and the body. A
  // 303 answer (seen with the no-redirect client) yields its task and its
  // Location resolved against the request URL.
  kit::Result<TaskLookup> Task(std::string_view taskID) const;
};

// Refreshes the Cloud Foundry token once (outcome ignored), then fixes its
// UAAToken as the client's default "Authorization".
QuillstoneClient NewQuillstoneClient(std::string baseURL, kit::PluginContext& context);
// The same, over a client that hands redirect answers back instead of following them.
QuillstoneClient NewNoRedirectQuillstoneClient(std::string baseURL, kit::PluginContext& context);

}  // namespace qst::api
