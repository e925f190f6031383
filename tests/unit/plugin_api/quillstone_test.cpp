/*
 * Checks the deployment-service client over the fake transport: each operation's HTTP method, URL
 * and JSON body, the transport options taken from the host file, the Authorization header read per
 * request, the no-redirect task lookup, and how unusable answers become error values. Clients are
 * built from kBase and the ContextFixture context. The fake either replays queued replies or,
 * through Handle, answers every request with 200 and {}. Errors are compared by message, so
 * several cases match only a substring.
 */
#include "plugin/api/quillstone.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "unit/plugin_api/fixture.hpp"

namespace qst::api {
namespace {

using ::testing::HasSubstr;

constexpr const char* kBase = "https://qds.example/v4/norvale";

// Reduces any Result<T> to a Status, so operations with different result types fit one
// std::function table; only success or the error is kept.
template <class T>
kit::Status ok(const kit::Result<T>& result) {
  if (!result) return kit::Fail(result.error());
  return {};
}

class QuillstoneClientTest : public ::testing::Test, public testing::ContextFixture {
 protected:
  QuillstoneClientTest() : ContextFixture(testing::kNoRefreshHost, testing::kNoRefreshCF) {}
};

TEST_F(QuillstoneClientTest, OperationsSendTheirMethodPathAndBody) {
  struct Case {
    std::function<kit::Status(const QuillstoneClient&)> call;
    std::string method;
    std::string path;  // after the base URL
    std::string body;
  };
  // Only memory is set, so the expected body carries just memory.allocation_mb and no other group
  // parts.
  models::SetGroup memoryOnly;
  memoryOnly.Group.Memory = models::MemoryGroupSet{4096};
  models::ConfigurationSettings settings;
  settings["b"] = true;
  // Raw JSON with spaces and newlines; the expected body shows it compacted, with 1.50 kept as
  // written and "a" sent before "b" even though "b" was set first.
  settings["a"] = kit::json::Raw(R"({ "x" : 1.50,
      "y": [ "a b" ] })");
  const std::string crn = "crn:v1:public:databases-for-postgresql:us-south:a/b1c:d1::";
  const std::string encodedCRN =
      "crn%3Av1%3Apublic%3Adatabases-for-postgresql%3Aus-south%3Aa%2Fb1c%3Ad1%3A%3A";

  const Case cases[] = {
      {[&](auto& c) { return ok(c.Deployment(crn)); }, "GET", "/deployments/" + encodedCRN, ""},
      {[](auto& c) { return ok(c.Connections("dep", "ad min")); }, "GET",
       "/deployments/dep/users/ad+min/connections", ""},
      {[](auto& c) { return ok(c.ConnectionsWithPassword("dep", "admin", "p w", "/certs")); },
       "POST", "/deployments/dep/users/admin/connections",
       R"({"password":"p w","certificate_root":"/certs"})"},
      {[](auto& c) { return ok(c.UserCreate("dep", "bob", "")); }, "POST", "/deployments/dep/users",
       R"({"user":{"username":"bob","password":""}})"},
      {[](auto& c) { return ok(c.UserUpdate("dep", "bob", "s3cret")); }, "PATCH",
       "/deployments/dep/users/bob", R"({"user":{"password":"s3cret"}})"},
      {[](auto& c) { return ok(c.UserDelete("dep", "bob")); }, "DELETE",
       "/deployments/dep/users/bob", ""},
      {[&](auto& c) { return ok(c.DeploymentGroupsSet("dep", "member", memoryOnly)); }, "PATCH",
       "/deployments/dep/groups/member", R"({"group":{"memory":{"allocation_mb":4096}}})"},
      {[](auto& c) { return ok(c.DeploymentGroups("dep")); }, "GET", "/deployments/dep/groups", ""},
      {[&](auto& c) { return ok(c.ConfigurationUpdate("dep", settings)); }, "PATCH",
       "/deployments/dep/configuration", R"({"a":{"x":1.50,"y":["a b"]},"b":true})"},
      {[](auto& c) { return ok(c.WhitelistedIPAddresses("dep")); }, "GET",
       "/deployments/dep/whitelists/ip_addresses", ""},
      {[](auto& c) { return ok(c.WhitelistIPAddressAdd("dep", "1.2.3.4/32", "office")); }, "POST",
       "/deployments/dep/whitelists/ip_addresses",
       R"({"ip_address":{"description":"office","address":"1.2.3.4/32"}})"},
      {[](auto& c) { return ok(c.WhitelistIPAddressDelete("dep", "1.2.3.4/32")); }, "DELETE",
       "/deployments/dep/whitelists/ip_addresses/1.2.3.4%2F32", ""},
      {[](auto& c) { return ok(c.Backups("dep")); }, "GET", "/deployments/dep/backups", ""},
      {[](auto& c) { return ok(c.BackupNow("dep")); }, "POST", "/deployments/dep/backups", ""},
      {[](auto& c) { return ok(c.Backup("b/1")); }, "GET", "/backups/b%2F1", ""},
      {[](auto& c) { return ok(c.Tasks("dep")); }, "GET", "/deployments/dep/tasks", ""},
      {[](auto& c) { return ok(c.Task("t:1")); }, "GET", "/tasks/t%3A1", ""},
      {[](auto& c) { return ok(c.Deployables()); }, "GET", "/deployables", ""},
      {[](auto& c) { return ok(c.DeployablesGroups("postgresql")); }, "GET",
       "/deployables/postgresql/groups", ""},
  };
  // Answers every request, so the loop needs no queued reply per case; {} decodes successfully for
  // every result type listed.
  fake.Handle([](const kit::rest::WireRequest&) -> kit::Result<kit::rest::Response> {
    kit::rest::Response response;
    response.statusCode = 200;
    response.body = "{}";
    return response;
  });
  auto client = NewQuillstoneClient(kBase, *context);
  for (const auto& c : cases) {
    auto done = c.call(client);
    ASSERT_TRUE(done) << c.path << ": " << done.error().message;
    const auto& request = fake.lastRequest();
    EXPECT_EQ(request.method, c.method) << c.path;
    // The expected URL is kBase joined directly to the case's path, with no separator added.
    EXPECT_EQ(request.url, kBase + c.path);
    EXPECT_EQ(request.body, c.body) << c.path;
    EXPECT_EQ(request.header.Values("Authorization"), std::vector<std::string>{"Bearer iam"});
    // Content-Type is sent even on GET and DELETE with an empty body.
    EXPECT_EQ(request.header.Get("Content-Type"), "application/json") << c.path;
    EXPECT_EQ(request.header.Get("Accept"), "application/json") << c.path;
  }
}

// Building a client alone creates its transport, one each. Both get the 30-second HTTPTimeout,
// verifyTls off to match SSLDisabled, and tracing on; only the first follows redirects.
TEST_F(QuillstoneClientTest, TransportsFollowTheContextAndAlwaysTrace) {
  NewQuillstoneClient(kBase, *context);
  NewNoRedirectQuillstoneClient(kBase, *context);
  ASSERT_EQ(fake.created().size(), 2u);
  for (const auto& options : fake.created()) {
    EXPECT_EQ(options.timeout, std::chrono::seconds(30));
    EXPECT_FALSE(options.verifyTls);
    EXPECT_TRUE(options.trace);
  }
  EXPECT_TRUE(fake.created()[0].followRedirects);
  EXPECT_FALSE(fake.created()[1].followRedirects);
}

// An empty IAM token is still sent as an empty Authorization value, followed by the Cloud Foundry
// file's UAA token. After a new IAM token is set, the next request carries only it, so the token
// is read per request and not when the client is built.
TEST_F(QuillstoneClientTest, TheIAMTokenIsReadAtEachRequestAndAnEmptyOneLetsTheUAATokenFollow) {
  fake.Reply(200, "{}").Reply(200, "{}");
  auto client = NewQuillstoneClient(kBase, *context);
  context->Config().SetIAMTokens("", "r");
  ASSERT_TRUE(client.Deployment("dep"));
  EXPECT_EQ(fake.lastRequest().header.Values("Authorization"),
            (std::vector<std::string>{"", "bearer uaa"}));
  context->Config().SetIAMTokens("Bearer later", "r");
  ASSERT_TRUE(client.Deployment("dep"));
  EXPECT_EQ(fake.lastRequest().header.Values("Authorization"),
            std::vector<std::string>{"Bearer later"});
}

TEST_F(QuillstoneClientTest, TaskReportsTheRedirectLocationOrTheServiceError) {
  struct Case {
    int status;
    std::string body;
    kit::rest::Header header;
    std::string expected;  // "<task id> <location>" or "error: <message>"
  };
  const std::string task = R"({"task":{"id":"t1","progress_percent":50}})";
  // A 303 Location that is an absolute path or a relative reference is resolved against
  // .../tasks/t1, so "t3" becomes .../tasks/t3. A 303 with an empty body or no Location is an
  // error. An errors field fails the call even with status 200, a 500 without one quotes the raw
  // body, and an empty 200 body is its own error.
  const Case cases[] = {
      {200, task, {}, "t1 "},
      {303,
       task,
       {{"Location", {"/v4/norvale/tasks/t2"}}},
       "t1 https://qds.example/v4/norvale/tasks/t2"},
      {303, task, {{"Location", {"t3"}}}, "t1 https://qds.example/v4/norvale/tasks/t3"},
      {303,
       "",
       {{"Location", {"t3"}}},
       "error: Error response from server. Status code: 303; message: "},
      {303, task, {}, "error: http: no Location header in response"},
      {404,
       R"({"errors":"task not found"})",
       {},
       "error: Error response from server. Status code: 404; message: task not found"},
      {200,
       R"({"task":{"id":"t1"},"errors":"odd"})",
       {},
       "error: Error response from server. Status code: 200; message: odd"},
      {500,
       R"({"task":{}})",
       {},
       R"(error: Error response from server. Status code: 500; message: {"task":{}})"},
      {200, "", {}, "error: empty response body"},
  };
  // One client is reused for every case; each Reply also carries the case's headers.
  auto client = NewNoRedirectQuillstoneClient(kBase, *context);
  for (const auto& c : cases) {
    fake.Reply(c.status, c.body, c.header);
    auto lookup = client.Task("t1");
    std::string got =
        lookup ? lookup->Task.Task.ID + " " + lookup->Location : "error: " + lookup.error().message;
    EXPECT_EQ(got, c.expected) << c.status << " " << c.body;
  }
}

TEST_F(QuillstoneClientTest, AnswersThatDoNotFitAreErrors) {
  struct Case {
    int status;
    std::string body;
    std::string message;
  };
  // A 422 errors object is quoted whole. An empty 204 fails as an empty body, HTML fails parsing,
  // and an array fails as the wrong type. A string progress_percent fails naming the field, and
  // 5000 nested arrays fail with a message about depth.
  const Case cases[] = {
      {422, R"({"errors":{"name":"taken"}})",
       R"(Error response from server. Status code: 422; message: {"errors":{"name":"taken"}})"},
      {204, "", "empty response body"},
      {200, "<html>", "parse"},
      {200, "[1,2]", "expected"},
      {200, R"({"tasks":[{"progress_percent":"half"}]})", "progress_percent"},
      {200, std::string(5000, '[') + std::string(5000, ']'), "deep"},
  };
  auto client = NewQuillstoneClient(kBase, *context);
  for (const auto& c : cases) {
    fake.Reply(c.status, c.body);
    auto tasks = client.Tasks("dep");
    ASSERT_FALSE(tasks) << c.body.substr(0, 40);
    EXPECT_THAT(tasks.error().message, HasSubstr(c.message)) << c.body.substr(0, 40);
  }
  // A transport-level failure, not an HTTP status, whose text is carried into the error message.
  fake.ReplyError("Get \"https://qds.example\": connection refused");
  auto refused = client.Deployment("dep");
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message, HasSubstr("connection refused"));
}

TEST_F(QuillstoneClientTest, ListsKeepWhetherTheServiceSentThem) {
  // {"tasks":[]} decodes as present but empty, while {} decodes as absent; present() tells them
  // apart.
  fake.Reply(200, R"({"tasks":[]})").Reply(200, "{}");
  auto client = NewQuillstoneClient(kBase, *context);
  auto empty = client.Tasks("dep");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->present());
  auto absent = client.Tasks("dep");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->present());
}

TEST_F(QuillstoneClientTest, ConfigurationValuesThatAreNotJSONSendNothing) {
  auto client = NewQuillstoneClient(kBase, *context);
  // Invalid raw JSON fails before any request is made, so no exchange is recorded.
  models::ConfigurationSettings settings{{"a", kit::json::Raw("{nope")}};
  auto result = client.ConfigurationUpdate("dep", settings);
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error().message, HasSubstr("Invalid JSON request"));
  EXPECT_TRUE(fake.exchanges().empty());

  fake.Reply(200, R"({"task":{"id":"t"}})");
  // An empty Raw value is serialised as null rather than failing.
  ASSERT_TRUE(client.ConfigurationUpdate("dep", {{"missing", kit::json::Raw("")}}));
  EXPECT_EQ(fake.lastRequest().body, R"({"missing":null})");
}

}  // namespace
}  // namespace qst::api
