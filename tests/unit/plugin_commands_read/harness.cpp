/*
 * Implements the test harness. The constructor writes a host configuration into a fresh scratch
 * home, points the environment at the test service URLs and installs a transport handler that
 * answers each request from the stubs registered with On. Routes are keyed by "METHOD URL" and
 * hold a queue of replies. answered_ records every route that was used and unrouted_ every request
 * that found none, and the destructor turns both into test failures before deleting the scratch
 * home. Run builds a command from its table row, parses the arguments and runs the command with
 * the shared UI and plug-in context.
 */
#include "harness.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "kit/cli/invocation.hpp"
#include "kit/configuration/persistor.hpp"
#include "kit/encoding/base64.hpp"
#include "kit/terminal/color.hpp"
#include "plugin/core/plugin.hpp"

namespace read_commands {

namespace {

// An identity token whose claims name the user's e-mail address.
std::string identityToken() {
  return "Bearer " + kit::encoding::Base64EncodeUnpadded(R"({"alg":"none"})") + "." +
         kit::encoding::Base64EncodeUnpadded(
             R"({"iam_id":"IBMid-1","email":"dev@example.com","account":{"bss":"acc1"}})") +
         ".c2lnbmF0dXJl";
}

}  // namespace

// Letters, digits and -_.~ pass through, a space becomes '+', and every other byte becomes %XX in
// upper-case hex. For example, "a b/c" gives "a+b%2Fc". Each byte is read as unsigned, so a byte
// such as 0xC3 gives %C3 and isalnum never receives a negative value.
std::string Encode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      char buffer[4];
      // Four bytes hold the '%', two hex digits and the terminating null.
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    }
  }
  return out;
}

Harness::Harness() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qst-read-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  home = pattern;
  // Creating the nested directory also creates its parent, so both configuration files below can
  // be written.
  std::filesystem::create_directories(home + "/.norvalecloud/.cf");
  std::ofstream(home + "/.norvalecloud/config.json")
      << R"({"ConfigVersion":1,"Region":"us-south","RegionID":"norvale:kx:us-south",)"
      << R"("IAMToken":")" << identityToken() << R"(","IAMRefreshToken":"",)"
      << R"("Account":{"GUID":"acc1","Name":"Demo Account","Owner":"dev"},)"
      << R"("ResourceGroup":{"GUID":"rg1","Name":"default","State":"","Default":true,"QuotaID":""}})";
  std::ofstream(home + "/.norvalecloud/.cf/config.json") << R"({"ConfigVersion":3})";

  // Both service variables send the clients to the fixed test hosts, which the route keys and
  // Calls depend on.
  env.variables = {{"QDS_API", kQDS}, {"QDS_INVENTORY_API", kInventory}};
  env.transports = transport_.Factory();
  transport_.Handle(
      [this](const kit::rest::WireRequest& request) -> kit::Result<kit::rest::Response> {
        kit::rest::Response response;
        const std::string call = request.method + " " + request.url;
        auto route = routes_.find(call);
        // A request with no route, or with a route whose queue is empty, gets this 404 reply.
        Reply reply{404, R"({"errors":"no route"})"};
        if (route != routes_.end() && !route->second.empty()) {
          answered_.insert(call);
          reply = route->second.front();
          // The last reply is never popped, so it repeats for every later request.
          if (route->second.size() > 1) route->second.pop_front();
        } else {
          unrouted_.push_back(call);
        }
        // Status 0 stands for no HTTP answer: the handler fails with a transport error whose cause
        // is the reply body.
        if (reply.status == 0) {
          return kit::Fail(kit::rest::TransportError(request.method, request.url, reply.body));
        }
        response.statusCode = reply.status;
        response.status = std::to_string(reply.status) + " " + kit::rest::StatusText(reply.status);
        response.header = reply.header;
        // Replies are marked as JSON unless the stub set its own Content-Type.
        if (!response.header.Has("Content-Type"))
          response.header.Set("Content-Type", "application/json");
        response.body = reply.body;
        return response;
      });

  // The error callback throws, so a failed configuration read or write turns into an exception in
  // the test.
  config_ = std::make_shared<kit::configuration::ReadWriter>(
      std::make_unique<kit::configuration::DiskPersistor>(home + "/.norvalecloud/.cf/config.json",
                                                          env),
      std::make_unique<kit::configuration::DiskPersistor>(home + "/.norvalecloud/config.json", env),
      [](const kit::Error& error) { throw std::runtime_error(error.message); });
  context_ = std::make_unique<kit::PluginContext>(env, config_,
                                                  home + "/.norvalecloud/plugins/quillstone");
  ui_ = kit::terminal::NewUI(env.input, env.output, &env.errors);
  // Colour is forced off before InitColorSupport reads the setting, so outputs compare as plain
  // text. The destructor clears the setting again.
  kit::terminal::SetColorSetting("false");
  kit::terminal::InitColorSupport(env);
}

Harness::~Harness() {
  // ADD_FAILURE records a non-fatal failure, so every stray request and every unused stub is
  // listed.
  for (const auto& call : unrouted_) ADD_FAILURE() << "request without a stub: " << call;
  for (const auto& [call, replies] : routes_) {
    if (!answered_.contains(call)) ADD_FAILURE() << "stubbed request never made: " << call;
  }
  kit::terminal::SetColorSetting("");
  // With an error_code, remove_all reports a failure here instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
}

// Registering a call again replaces its queue and clears its answered mark, so the new stub must
// itself be used before the harness ends.
void Harness::On(const std::string& method, const std::string& url, std::vector<Reply> replies) {
  const std::string call = method + " " + url;
  routes_[call] = std::deque<Reply>(replies.begin(), replies.end());
  answered_.erase(call);
}

// Dropping also removes the route from the destructor's check, so a fixture stub that a test does
// not need does not fail that test. A later request for it counts as unrouted.
void Harness::Drop(const std::string& method, const std::string& url) {
  routes_.erase(method + " " + url);
}

void Harness::Inventory(const std::string& name, const std::string& resourceJSON) {
  // Only the URL with this form-encoded name answers, and its single page holds just the given
  // resource.
  On("GET", std::string(kInventory) + "/v1/resource_instances?name=" + Encode(name),
     {{200, R"({"rows_count":1,"next_url":"","resources":[)" + resourceJSON + "]}"}});
}

void Harness::Demo() {
  Inventory("demo", ResourceJSON("demo"));
}

// A bad test command line throws before the command runs. The returned output is the whole fake
// output stream, so a test that runs twice on one harness clears the stream first.
Outcome Harness::Run(qst::Command (*row)(const qst::CommandDefaults&),
                     const std::vector<std::string>& args, const qst::CommandDefaults& defaults) {
  const qst::Command command = row(defaults);
  const auto& metadata = command.metadata;
  auto invocation = kit::cli::Parse(metadata.Name, metadata.Flags, args, env);
  if (!invocation) throw std::runtime_error("bad test command line: " + invocation.error().message);
  Outcome outcome;
  outcome.status = qst::RunCommand(command, *ui_, *context_, *invocation);
  outcome.out = env.output.str();
  return outcome;
}

// Requests to hosts other than the two services are left out. The order is the order in which the
// transport recorded them.
std::vector<std::string> Harness::Calls() const {
  std::vector<std::string> calls;
  for (const auto& exchange : transport_.exchanges()) {
    const auto& url = exchange.request.url;
    if (url.starts_with(kQDS) || url.starts_with(kInventory)) {
      calls.push_back(exchange.request.method + " " + url);
    }
  }
  return calls;
}

// Each later match overwrites the earlier one, so the result is the body of the last matching
// request, or empty if there was none.
std::string Harness::BodyOf(const std::string& method, const std::string& url) const {
  std::string body;
  for (const auto& exchange : transport_.exchanges()) {
    if (exchange.request.method == method && exchange.request.url == url) {
      body = exchange.request.body;
    }
  }
  return body;
}

// Every cell but the last is padded to its width, and three spaces follow each cell. For example,
// {"ID","x"} with widths {4,0} gives "ID  " then three spaces, then "x" then three spaces, then
// the newline. widths needs an entry for each cell but the last, and no such cell may be longer
// than its width.
std::string Line(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    out += cells[i];
    if (i + 1 < cells.size()) out += std::string(widths[i] - cells[i].size(), ' ');
    out += "   ";
  }
  return out + "\n";
}

std::string ResourceJSON(const std::string& name, const std::string& crn,
                         const std::string& region) {
  // The given CRN fills both the crn and the id fields; every other field is fixed.
  return R"({"account_id":"acc1","create_time":1704067200,"created_at":"2024-01-01T00:00:00Z",)"
         R"("crn":")" +
         crn +
         R"(","dashboard_url":"https://dash.test/x","deleted_at":"","guid":"guid-1",)"
         R"("id":")" +
         crn +
         R"(","last_operation":{"type":"create","state":"succeeded","description":"Completed create instance operation","updated_at":"2024-01-01T00:10:00Z"},)"
         R"("name":")" +
         name + R"(","region_id":")" + region +
         R"(","resource_group_id":"rg1","resource_id":"vaults-of-postgresql",)"
         R"("resource_plan_id":"vaults-of-postgresql-standard","state":"active","type":"service_instance",)"
         R"("updated_at":"2024-01-01T00:10:00Z","resource_aliases_url":"/v2/a","resource_bindings_url":"/v2/b","resource_keys_url":"/v2/k"})";
}

std::string TaskJSON(const std::string& status, int progress, const std::string& createdAt,
                     const std::string& id) {
  // The description and deployment_id are fixed, so tasks built here differ only in id, status,
  // progress and creation time.
  return R"({"id":")" + id + R"(","description":"Creating an on-demand backup","status":")" +
         status + R"(","deployment_id":")" + kCRN + R"(","progress_percent":)" +
         std::to_string(progress) + R"(,"created_at":")" + createdAt + R"("})";
}

}  // namespace read_commands
