/*
 * Implements the data service client. Each method builds a URL under the endpoint, deployment
 * paths through deploymentURL, with every identifier passed through QueryEscape. It names the
 * current IAM token on the request and decodes the answer with detail::fetch; methods whose body
 * holds one list unwrap it through listIn. Task is the exception: it decodes success and failure
 * bodies into one wrapper and handles a 303. The factory functions refresh the UAA token and fix
 * it as the client's default Authorization header. Task can only see a 303 from the client that
 * does not follow redirects.
 */
#include "plugin/api/quillstone.hpp"

#include <utility>

#include "kit/authentication/authentication.hpp"
#include "kit/rest/url.hpp"
#include "plugin/models/codec.hpp"

namespace qst::api {
namespace {

using kit::rest::QueryEscape;

// Every request names the IAM token of this moment; an empty one lets the
// client's default (the Cloud Foundry token) follow it.
kit::rest::Request authorized(kit::rest::Request request, const kit::PluginContext& context) {
  // The token is read at each call, so a token refreshed after the client was built is still the
  // one used.
  request.Set("Authorization", context.IAMToken());
  return request;
}

std::string deploymentURL(const std::string& endpoint, std::string_view deploymentID) {
  return endpoint + "/deployments/" + QueryEscape(deploymentID);
}

// The settings as one JSON object, names ascending. A raw value without any
// JSON text in it is written as null.
kit::json::Value settingsBody(const models::ConfigurationSettings& settings) {
  // The settings are copied, so the caller's map is left unchanged.
  models::ConfigurationSettings body;
  for (const auto& [name, value] : settings) {
    // A raw value whose text is empty or only whitespace, such as "" or "  ", is sent as null. A
    // non-raw value, or a raw "0", is kept as it is.
    bool blankRaw = kit::json::IsRaw(value) &&
                    kit::json::RawText(value).find_first_not_of(" \t\r\n") == std::string::npos;
    body.emplace(name, blankRaw ? kit::json::Value(nullptr) : value);
  }
  return models::Encode(body);
}

}  // namespace

// Every plain call goes through here. The request carries the IAM token, a failure status comes
// back as an ErrorResponse error, and a blank success body comes back as "empty response body".
template <class T>
static kit::Result<T> call(const QuillstoneClient& client, kit::rest::Request request) {
  return detail::fetch<T>(client.rest(), authorized(std::move(request), client.context()));
}

// Fetches a body that holds one list and hands back that list.
template <class Body, class Member>
static kit::Result<Member> listIn(const QuillstoneClient& client, kit::rest::Request request,
                                  Member Body::*list) {
  // Any failure of the call or of decoding is returned before the member is touched.
  KIT_TRY_ASSIGN(auto answer, call<Body>(client, std::move(request)));
  // Only the named list is moved out of the decoded body; the rest is dropped. For example,
  // Backups decodes models::Backups and returns its Backups member.
  return std::move(answer.*list);
}

kit::Result<models::List<models::Deployable>> QuillstoneClient::Deployables() const {
  return listIn(*this, kit::rest::GetRequest(endpoint() + "/deployables"),
                &models::Deployables::Deployables);
}

// The deployable type becomes one escaped path segment under "/deployables".
kit::Result<models::List<models::Group>> QuillstoneClient::DeployablesGroups(
    std::string_view deployableType) const {
  return listIn(
      *this,
      kit::rest::GetRequest(endpoint() + "/deployables/" + QueryEscape(deployableType) + "/groups"),
      &models::Groups::Groups);
}

kit::Result<models::DeploymentWrapper> QuillstoneClient::Deployment(
    std::string_view deploymentID) const {
  return call<models::DeploymentWrapper>(
      *this, kit::rest::GetRequest(deploymentURL(endpoint(), deploymentID)));
}

kit::Result<models::List<models::Group>> QuillstoneClient::DeploymentGroups(
    std::string_view deploymentID) const {
  return listIn(*this, kit::rest::GetRequest(deploymentURL(endpoint(), deploymentID) + "/groups"),
                &models::Groups::Groups);
}

// The answer is the task that carries out the change, not the changed group.
kit::Result<models::TaskWrapper> QuillstoneClient::DeploymentGroupsSet(
    std::string_view deploymentID, std::string_view groupID, const models::SetGroup& group) const {
  return call<models::TaskWrapper>(
      *this, kit::rest::PatchRequest(deploymentURL(endpoint(), deploymentID) + "/groups/" +
                                     QueryEscape(groupID))
                 .Body(models::Encode(group)));
}

kit::Result<models::ConnectionWrapper> QuillstoneClient::Connections(
    std::string_view deploymentID, std::string_view userName) const {
  return call<models::ConnectionWrapper>(
      *this, kit::rest::GetRequest(deploymentURL(endpoint(), deploymentID) + "/users/" +
                                   QueryEscape(userName) + "/connections"));
}

// Uses POST rather than GET, so the password and the certificate root travel in the JSON body and
// not in the URL.
kit::Result<models::ConnectionWrapper> QuillstoneClient::ConnectionsWithPassword(
    std::string_view deploymentID, std::string_view userName, std::string_view password,
    std::string_view certificateRoot) const {
  models::UserTemplateValues values{std::string(password), std::string(certificateRoot)};
  return call<models::ConnectionWrapper>(
      *this, kit::rest::PostRequest(deploymentURL(endpoint(), deploymentID) + "/users/" +
                                    QueryEscape(userName) + "/connections")
                 .Body(models::Encode(values)));
}

kit::Result<models::TaskWrapper> QuillstoneClient::UserCreate(std::string_view deploymentID,
                                                              std::string_view userName,
                                                              std::string_view password) const {
  // Holds the new user's name and password.
  models::UserWrapper user{{std::string(userName), std::string(password)}};
  return call<models::TaskWrapper>(
      *this, kit::rest::PostRequest(deploymentURL(endpoint(), deploymentID) + "/users")
                 .Body(models::Encode(user)));
}

kit::Result<models::TaskWrapper> QuillstoneClient::UserDelete(std::string_view deploymentID,
                                                              std::string_view userName) const {
  return call<models::TaskWrapper>(
      *this, kit::rest::DeleteRequest(deploymentURL(endpoint(), deploymentID) + "/users/" +
                                      QueryEscape(userName)));
}

kit::Result<models::TaskWrapper> QuillstoneClient::UserUpdate(std::string_view deploymentID,
                                                              std::string_view userName,
                                                              std::string_view password) const {
  // The name is left unset; the URL names the user, and only the password is given.
  models::UserWrapper user{{std::nullopt, std::string(password)}};
  return call<models::TaskWrapper>(
      *this, kit::rest::PatchRequest(deploymentURL(endpoint(), deploymentID) + "/users/" +
                                     QueryEscape(userName))
                 .Body(models::Encode(user)));
}

kit::Result<models::TaskWrapper> QuillstoneClient::ConfigurationUpdate(
    std::string_view deploymentID, const models::ConfigurationSettings& settings) const {
  // Sent through settingsBody, so blank raw values go out as null.
  return call<models::TaskWrapper>(
      *this, kit::rest::PatchRequest(deploymentURL(endpoint(), deploymentID) + "/configuration")
                 .Body(settingsBody(settings)));
}

kit::Result<models::List<models::WhitelistIPAddress>> QuillstoneClient::WhitelistedIPAddresses(
    std::string_view deploymentID) const {
  return listIn(
      *this,
      kit::rest::GetRequest(deploymentURL(endpoint(), deploymentID) + "/whitelists/ip_addresses"),
      &models::WhitelistIPAddressListWrapper::WhitelistIPAddresses);
}

kit::Result<models::TaskWrapper> QuillstoneClient::WhitelistIPAddressAdd(
    std::string_view deploymentID, std::string_view address, std::string_view description) const {
  // The description comes before the address, in the order of the wrapper's fields.
  models::WhitelistIPAddressWrapper body{{std::string(description), std::string(address)}};
  return call<models::TaskWrapper>(
      *this,
      kit::rest::PostRequest(deploymentURL(endpoint(), deploymentID) + "/whitelists/ip_addresses")
          .Body(models::Encode(body)));
}

kit::Result<models::TaskWrapper> QuillstoneClient::WhitelistIPAddressDelete(
    std::string_view deploymentID, std::string_view address) const {
  return call<models::TaskWrapper>(
      *this, kit::rest::DeleteRequest(deploymentURL(endpoint(), deploymentID) +
                                      "/whitelists/ip_addresses/" + QueryEscape(address)));
}

kit::Result<models::List<models::Backup>> QuillstoneClient::Backups(
    std::string_view deploymentID) const {
  return listIn(*this, kit::rest::GetRequest(deploymentURL(endpoint(), deploymentID) + "/backups"),
                &models::Backups::Backups);
}

// The POST carries no body; the request alone starts the backup task.
kit::Result<models::TaskWrapper> QuillstoneClient::BackupNow(std::string_view deploymentID) const {
  return call<models::TaskWrapper>(
      *this, kit::rest::PostRequest(deploymentURL(endpoint(), deploymentID) + "/backups"));
}

// A backup is looked up by its own ID at the top level, not under a deployment.
kit::Result<models::BackupWrapper> QuillstoneClient::Backup(std::string_view backupID) const {
  return call<models::BackupWrapper>(
      *this, kit::rest::GetRequest(endpoint() + "/backups/" + QueryEscape(backupID)));
}

kit::Result<models::List<models::Task>> QuillstoneClient::Tasks(
    std::string_view deploymentID) const {
  return listIn(*this, kit::rest::GetRequest(deploymentURL(endpoint(), deploymentID) + "/tasks"),
                &models::Tasks::Tasks);
}

// The same decoder is given for both success and failure bodies, so either kind of answer fills
// the wrapper. Errors are checked first, whatever the status. After that, a 303 gives the task
// with the Location header, and another non-2xx status without errors fails with the raw body. A
// 2xx gives the task with an empty Location. For example, a 404 whose body has errors fails with
// that text, even when it also holds a task.
kit::Result<TaskLookup> QuillstoneClient::Task(std::string_view taskID) const {
  auto request =
      authorized(kit::rest::GetRequest(endpoint() + "/tasks/" + QueryEscape(taskID)), context());
  // The answer fills one wrapper whatever its status.
  models::TaskErrorWrapper wrapper;
  auto into = [&wrapper](const kit::json::Value& value) -> kit::Status {
    // The wrapper is reset before each decode, so a second decode keeps nothing from the first.
    wrapper = models::TaskErrorWrapper{};
    return models::Decode(value, wrapper);
  };
  KIT_TRY_ASSIGN(auto response, rest().Do(request, into, into));
  int status = response.statusCode;
  if (!wrapper.Errors.empty()) {
    return kit::Fail(kit::rest::ErrorResponse{status, wrapper.Errors}.ToError());
  }
  TaskLookup lookup{models::TaskWrapper{std::move(wrapper.Task)}, ""};
  // The 303 is checked before the 2xx test, which would otherwise count it as a failure.
  if (status == 303) {
    KIT_TRY_ASSIGN(lookup.Location, kit::rest::Location(response));
  } else if (status < 200 || status > 299) {
    // A failure without an "errors" text is still a failure, not an empty task.
    return kit::Fail(kit::rest::ErrorResponse{status, response.body}.ToError());
  }
  return lookup;
}

// The token is read after the refresh, so the header carries the refreshed token when the refresh
// succeeded. The header is fixed when the client is built, while authorized adds the IAM token to
// each request.
QuillstoneClient NewQuillstoneClient(std::string baseURL, kit::PluginContext& context) {
  // A failed refresh leaves the stored token in use.
  (void)kit::authentication::RefreshUAAToken(context);
  kit::rest::Header header;
  header.Add("Authorization", context.CF().UAAToken());
  return QuillstoneClient(kit::rest::Client(newHTTPClient(context), std::move(header)), context,
                          std::move(baseURL));
}

// The same as NewQuillstoneClient except that its transport does not follow redirects, so a 303
// answer reaches Task instead of being followed.
QuillstoneClient NewNoRedirectQuillstoneClient(std::string baseURL, kit::PluginContext& context) {
  (void)kit::authentication::RefreshUAAToken(context);
  kit::rest::Header header;
  header.Add("Authorization", context.CF().UAAToken());
  return QuillstoneClient(kit::rest::Client(newHTTPClient(context, false), std::move(header)),
                          context, std::move(baseURL));
}

}  // namespace qst::api
