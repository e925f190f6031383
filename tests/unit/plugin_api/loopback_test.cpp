// The clients over the real transport against loopback servers (cpp-httplib):
// the refreshed token reaching the host file and the next request, the
// no-redirect task lookup, and transport failures becoming error values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

#include "kit/core/fake_environment.hpp"
#include "kit/rest/client.hpp"
#include "kit/rest/curl_transport.hpp"
#include "kit/trace/trace_transport.hpp"
#include "plugin/api/inventory.hpp"
#include "plugin/api/quillstone.hpp"
#include "unit/kit_configuration/temp_dir.hpp"

namespace qst::api {
namespace {

using ::testing::HasSubstr;
using testing_files::readFile;
using testing_files::writeFile;

// A cpp-httplib server bound to a free loopback port and run on its own thread. Tests register
// handlers through operator->, then call start, and read back what the handlers recorded.
class Loopback {
 public:
  Loopback() = default;
  ~Loopback() { stop(); }
  // Handlers (Get, Post) are added through this before start in every test.
  httplib::Server* operator->() { return &server_; }

  void start() {
    // bind_to_any_port picks a free port, so tests cannot collide on one; a result of zero or less
    // fails the test.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    // listen_after_bind blocks, so it runs on the thread. The spin that follows waits until the
    // server is running, so the first request cannot reach the port before it is served.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  void stop() {
    // Returns at once if never started or already joined. This lets
    // BrokenServicesGiveErrorsNotCrashes stop the server mid-test while TearDown and the
    // destructor call stop again. The order is: close idle client connections, stop the server,
    // then join.
    if (!thread_.joinable()) return;
    kit::rest::CloseIdleConnections();
    server_.stop();
    thread_.join();
  }
  std::string url(std::string_view path = "") const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  // What the handlers saw, guarded for the server thread.
  void record(std::string line) {
    // Handlers call this on the server thread while the test thread reads seen().
    std::lock_guard<std::mutex> guard(mutex_);
    seen_.push_back(std::move(line));
  }
  std::vector<std::string> seen() {
    // Copies under the lock, so the test compares a stable snapshot.
    std::lock_guard<std::mutex> guard(mutex_);
    return seen_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> seen_;
};

// Uses the real transports from DefaultTransports, so requests go over the network to the Loopback
// server. The context is built per test by contextWith, after start, because the host file may
// embed the server's URL.
class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.variables["NORVALECLOUD_HOME"] = home.path();
    env.transports = kit::trace::DefaultTransports(env);
  }
  // Stops the server thread before the members holding the home directory and environment are
  // destroyed; a no-op if the test already stopped it.
  void TearDown() override { server.stop(); }
  // Writes both host files first so InitPluginContext reads them; the Cloud Foundry file defaults
  // to an empty object.
  std::shared_ptr<kit::PluginContext> contextWith(const std::string& hostFile,
                                                  const std::string& cfFile = "{}") {
    writeFile(sxPath(), hostFile);
    writeFile(cfPath(), cfFile);
    return kit::InitPluginContext(env, "quillstone");
  }
  std::string sxPath() const { return home / ".stratos/config.json"; }
  std::string cfPath() const { return home / ".stratos/.cf/config.json"; }

  testing_files::TempDir home;
  kit::FakeEnvironment env;
  Loopback server;
};

// IAMEndpoint points at the loopback server, with a stale token and refresh token r1. The log
// shows the order: first the form-encoded refresh POST, then the lookup carrying "Bearer fresh",
// built from token_type and access_token. Afterwards the host file holds the new token and the
// rotated refresh token r2.
TEST_F(LoopbackTest, ARefreshedIAMTokenIsStoredAndCarriedByTheNextRequest) {
  server->Post("/identity/token", [this](const httplib::Request& request,
                                         httplib::Response& response) {
    server.record("refresh " + request.body);
    response.set_content(R"({"access_token":"fresh","refresh_token":"r2","token_type":"Bearer"})",
                         "application/json");
  });
  server->Get(R"(/v1/resource_instances/(.+))",
              [this](const httplib::Request& request, httplib::Response& response) {
                server.record(request.target + " " + request.get_header_value("Authorization"));
                response.set_content(R"({"crn":"crn:v1:x","name":"db"})", "application/json");
              });
  server.start();
  auto context = contextWith(R"({"IAMEndpoint": ")" + server.url() +
                             R"(", "IAMToken": "Bearer stale", "IAMRefreshToken": "r1"})");

  auto client = NewInventoryClient(server.url(), *context);
  auto resource = client.GetResource("crn:v1:x");
  ASSERT_TRUE(resource) << resource.error().message;
  EXPECT_EQ(resource->Name, "db");
  EXPECT_EQ(server.seen(),
            (std::vector<std::string>{
                "refresh grant_type=refresh_token&refresh_token=r1&response_type=cloud_iam",
                "/v1/resource_instances/crn%3Av1%3Ax Bearer fresh"}));
  auto file = kit::json::Value::parse(readFile(sxPath()));
  EXPECT_EQ(file["IAMToken"], "Bearer fresh");
  EXPECT_EQ(file["IAMRefreshToken"], "r2");
}

// The identity endpoint answers 400, yet the name lookup still succeeds using the stale token. The
// host file's bytes match the copy read before the call.
TEST_F(LoopbackTest, AFailedRefreshLeavesTheFileAndTheStoredTokenInUse) {
  server->Post("/identity/token", [](const httplib::Request&, httplib::Response& response) {
    response.status = 400;
    response.set_content(R"({"errorCode":"SXNIM0407E","errorMessage":"expired"})",
                         "application/json");
  });
  server->Get("/v1/resource_instances", [this](const httplib::Request& request,
                                               httplib::Response& response) {
    server.record(request.get_header_value("Authorization"));
    response.set_content(R"({"resources":[{"name":"db","crn":"crn:db"}]})", "application/json");
  });
  server.start();
  auto context = contextWith(R"({"IAMEndpoint": ")" + server.url() +
                             R"(", "IAMToken": "Bearer stale", "IAMRefreshToken": "r1"})");
  const std::string before = readFile(sxPath());
  auto resource = NewInventoryClient(server.url(), *context).GetResource("db");
  ASSERT_TRUE(resource) << resource.error().message;
  EXPECT_EQ(server.seen(), std::vector<std::string>{"Bearer stale"});
  EXPECT_EQ(readFile(sxPath()), before);
}

// The server answers the encoded task id with 303 and the relative Location "done".
TEST_F(LoopbackTest, TheNoRedirectClientReportsWhereA303Pointed) {
  server->Get("/v4/norvale/tasks/(.*)", [this](const httplib::Request& request,
                                               httplib::Response& response) {
    server.record(request.target);
    if (request.matches[1] == "done") {
      response.set_content(R"({"task":{"id":"done","progress_percent":100}})", "application/json");
      return;
    }
    response.status = 303;
    response.set_header("Location", "done");
    response.set_content(R"({"task":{"id":"crn:v1:t/1","progress_percent":40}})",
                         "application/json");
  });
  server.start();
  auto context = contextWith(R"({"IAMToken": "Bearer iam"})");

  // The no-redirect client returns the 303 body's task (40%) and the Location resolved against the
  // request URL, .../tasks/done.
  auto lookup =
      NewNoRedirectQuillstoneClient(server.url("/v4/norvale"), *context).Task("crn:v1:t/1");
  ASSERT_TRUE(lookup) << lookup.error().message;
  EXPECT_EQ(lookup->Task.Task.ID, "crn:v1:t/1");
  EXPECT_EQ(lookup->Task.Task.ProgressPercent, 40);
  EXPECT_EQ(lookup->Location, server.url("/v4/norvale/tasks/done"));

  // The following client fetches "done" itself and reports an empty Location. Three requests in
  // all: one from the first client and two from this one.
  auto followed = NewQuillstoneClient(server.url("/v4/norvale"), *context).Task("crn:v1:t/1");
  ASSERT_TRUE(followed) << followed.error().message;
  EXPECT_EQ(followed->Task.Task.ID, "done");
  EXPECT_EQ(followed->Location, "");
  EXPECT_EQ(server.seen(), (std::vector<std::string>{"/v4/norvale/tasks/crn%3Av1%3At%2F1",
                                                     "/v4/norvale/tasks/crn%3Av1%3At%2F1",
                                                     "/v4/norvale/tasks/done"}));
}

TEST_F(LoopbackTest, AHostileNextPageNeverReceivesTheToken) {
  server->Get("/v1/resource_instances", [this](const httplib::Request&,
                                               httplib::Response& response) {
    // A next page that, joined to the endpoint, would name another host.
    const std::string next =
        "@localhost:" + server.url().substr(server.url().rfind(':') + 1) + "/capture";
    response.set_content(R"({"next_url":")" + next + R"(","resources":[{"name":"a","crn":"c"}]})",
                         "application/json");
  });
  server->Get("/capture", [this](const httplib::Request& request, httplib::Response& response) {
    server.record("captured " + request.get_header_value("Authorization"));
    response.set_content(R"({"resources":[]})", "application/json");
  });
  server.start();
  auto context = contextWith(R"({"IAMToken": "Bearer secret-token"})");
  auto client = NewInventoryClient(server.url(), *context);
  auto all = client.GetAllQDSResources();
  ASSERT_FALSE(all);
  EXPECT_THAT(all.error().message, HasSubstr("next page that is not a path: @localhost:"));
  EXPECT_FALSE(client.GetResource("db"));
  EXPECT_EQ(server.seen(), std::vector<std::string>{});
}

// HTTPTimeout is in seconds (the fixture's 30 becomes a 30-second transport timeout). Each of
// these values gets its own context and must still let the lookup succeed against the loopback
// server.
TEST_F(LoopbackTest, AnHTTPTimeoutTooLargeToRepresentIsNoLimit) {
  server->Get(R"(/v1/resource_instances/(.+))",
              [](const httplib::Request&, httplib::Response& response) {
                response.set_content(R"({"crn":"crn:v1:x","name":"db"})", "application/json");
              });
  server.start();
  for (const char* timeout : {"9223372037", "10000000000", "9223372036854775807"}) {
    auto context =
        contextWith(std::string(R"({"IAMToken": "Bearer iam", "HTTPTimeout": )") + timeout + "}");
    auto resource = NewInventoryClient(server.url(), *context).GetResource("crn:v1:x");
    ASSERT_TRUE(resource) << timeout << ": " << resource.error().message;
    EXPECT_EQ(resource->Name, "db");
  }
}

// An HTML body fails JSON parsing, and a JSON array fails decoding into an object. A handler that
// redirects to itself is cut off by the following client after 10 redirects.
TEST_F(LoopbackTest, BrokenServicesGiveErrorsNotCrashes) {
  server->Get("/v4/norvale/deployments/html",
              [](const httplib::Request&, httplib::Response& response) {
                response.set_content("<html>maintenance</html>", "text/html");
              });
  server->Get("/v4/norvale/deployments/array",
              [](const httplib::Request&, httplib::Response& response) {
                response.set_content(R"([{"deployment":1}])", "application/json");
              });
  server->Get("/v4/norvale/deployments/loop",
              [](const httplib::Request&, httplib::Response& response) {
                response.set_redirect("/v4/norvale/deployments/loop", 302);
              });
  server.start();
  auto context = contextWith(R"({"IAMToken": "Bearer iam"})");
  auto client = NewQuillstoneClient(server.url("/v4/norvale"), *context);
  for (const auto& [id, message] : std::vector<std::pair<std::string, std::string>>{
           {"html", "parse"}, {"array", "expected"}, {"loop", "stopped after 10 redirects"}}) {
    auto deployment = client.Deployment(id);
    ASSERT_FALSE(deployment) << id;
    EXPECT_THAT(deployment.error().message, HasSubstr(message)) << id;
  }

  // The URL is kept so that the connection-refused error, raised after the server stops, can be
  // checked to name it.
  const std::string gone = server.url("/v4/norvale");
  server.stop();
  auto refused = NewQuillstoneClient(gone, *context).Deployment("x");
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message, HasSubstr(gone));
}

}  // namespace
}  // namespace qst::api
