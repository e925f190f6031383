/*
 * Drives the inventory client against the fake transport from ContextFixture. Each test queues
 * replies with fake.Reply, calls GetResource or GetAllQDSResources, then checks the decoded
 * resources, the error message and the URLs the fake recorded. The tests rely on replies being
 * taken one per request in queue order, so the number queued bounds how many requests a call may
 * make. A CRN is fetched directly by an encoded path, while a name is searched page by page
 * through next_url. Listing walks two plan patterns in the resource group from the host file, and
 * a next_url that is not a plain path ends the walk.
 */
#include "plugin/api/inventory.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "unit/plugin_api/fixture.hpp"

namespace qst::api {
namespace {

using ::testing::ElementsAre;

// A base with no path: every expected URL below is this plus /v1/resource_instances, so the client
// appends the API path itself.
constexpr const char* kBase = "https://inv.example";

// A page of resources named `names` (CRN "crn:<name>"), with its next_url.
std::string page(const std::vector<std::string>& names, const std::string& next = "") {
  // Builds one inventory page; for example page({"d1"}, "/p2") writes rows_count 1, next_url "/p2"
  // and one resource {"name":"d1","crn":"crn:d1"}. The default empty next_url marks the last page,
  // which is why the tests queue exactly one reply per page.
  kit::json::Value resources = kit::json::Value::array();
  for (const auto& name : names) resources.push_back({{"name", name}, {"crn", "crn:" + name}});
  return kit::json::Write(
      {{"rows_count", names.size()}, {"next_url", next}, {"resources", resources}});
}

// Keeps result order, so ElementsAre also checks the order in which pages were merged.
std::vector<std::string> crns(const std::vector<models::Resource>& resources) {
  std::vector<std::string> out;
  for (const auto& resource : resources) out.push_back(resource.CRN);
  return out;
}

// Every request URL the fake recorded, in request order; used to prove which pages were fetched
// and that no extra request was made.
std::vector<std::string> urls(const kit::rest::FakeTransport& fake) {
  std::vector<std::string> out;
  for (const auto& exchange : fake.exchanges()) out.push_back(exchange.request.url);
  return out;
}

// The host file sends the token "Bearer iam" and resource group rg-1 and has no identity endpoint,
// so no refresh request precedes the calls and the fake's exchanges are the inventory's own.
class InventoryClientTest : public ::testing::Test, public testing::ContextFixture {
 protected:
  InventoryClientTest() : ContextFixture(testing::kNoRefreshHost, testing::kNoRefreshCF) {}
};

// The CRN's colons and slash are percent-encoded so the whole CRN stays one path segment:
// crn:v1:a:b/c becomes crn%3Av1%3Aa%3Ab%2Fc. The host file's token is sent unchanged, and the
// transport is created with tracing on.
TEST_F(InventoryClientTest, ACRNIsLookedUpAsOneEncodedPathSegment) {
  fake.Reply(200, R"({"crn":"crn:v1:a:b/c","name":"db","region_id":"eu-de"})");
  auto client = NewInventoryClient(kBase, *context);
  auto resource = client.GetResource("crn:v1:a:b/c");
  ASSERT_TRUE(resource) << resource.error().message;
  EXPECT_EQ(resource->Name, "db");
  EXPECT_EQ(fake.lastRequest().url,
            "https://inv.example/v1/resource_instances/crn%3Av1%3Aa%3Ab%2Fc");
  EXPECT_EQ(fake.lastRequest().header.Values("Authorization"),
            std::vector<std::string>{"Bearer iam"});
  EXPECT_TRUE(fake.created()[0].trace);
}

// Page one holds DB (case differs) and db-2, so neither matches and the client follows the
// relative next_url joined to kBase. Page two names db twice and the first one is returned. Its
// own next_url is never fetched: only two URLs are recorded.
TEST_F(InventoryClientTest, ANameIsFoundOnALaterPageAndTheFirstExactMatchWins) {
  fake.Reply(200, page({"DB", "db-2"}, "/v1/resource_instances?name=db&start=abc"))
      .Reply(200, page({"db", "db"}, "/v1/resource_instances?name=db&start=def"));
  auto client = NewInventoryClient(kBase, *context);
  auto resource = client.GetResource("db");
  ASSERT_TRUE(resource) << resource.error().message;
  EXPECT_EQ(resource->CRN, "crn:db");
  EXPECT_THAT(urls(fake),
              ElementsAre("https://inv.example/v1/resource_instances?name=db",
                          "https://inv.example/v1/resource_instances?name=db&start=abc"));
}

// An upper-case CRN: prefix is searched as a name, with the colons encoded in the query. Both
// pages are fetched, giving two exchanges, before the not-found error.
TEST_F(InventoryClientTest, ANameWithoutMatchOnAnyPageIsNotFound) {
  fake.Reply(200, page({"a"}, "/p2")).Reply(200, page({"b"}));
  auto client = NewInventoryClient(kBase, *context);
  auto resource = client.GetResource("CRN:V1:db");  // upper case: a name
  ASSERT_FALSE(resource);
  EXPECT_EQ(resource.error().message, "Nothing found matching name CRN:V1:db");
  EXPECT_EQ(fake.exchanges()[0].request.url,
            "https://inv.example/v1/resource_instances?name=CRN%3AV1%3Adb");
  EXPECT_EQ(fake.exchanges().size(), 2u);
}

// Four replies: the vaults-of-* pattern spans three pages through next_url and queues-of-* has one
// page, and the results are concatenated in that order. The * is sent as %2A, and rg-1 comes from
// the host file.
TEST_F(InventoryClientTest, ListingWalksEveryPageOfBothPlanPatterns) {
  fake.Reply(200, page({"d1"}, "/v1/resource_instances?page=2"))
      .Reply(200, page({"d2", "d3"}, "/v1/resource_instances?page=3"))
      .Reply(200, page({"d4"}))
      .Reply(200, page({"q1"}));
  auto client = NewInventoryClient(kBase, *context);
  auto all = client.GetAllQDSResources();
  ASSERT_TRUE(all) << all.error().message;
  EXPECT_THAT(crns(*all), ElementsAre("crn:d1", "crn:d2", "crn:d3", "crn:d4", "crn:q1"));
  EXPECT_THAT(urls(fake),
              ElementsAre("https://inv.example/v1/resource_instances?resource_group_id=rg-1&"
                          "resource_plan_id=vaults-of-%2A",
                          "https://inv.example/v1/resource_instances?page=2",
                          "https://inv.example/v1/resource_instances?page=3",
                          "https://inv.example/v1/resource_instances?resource_group_id=rg-1&"
                          "resource_plan_id=queues-of-%2A"));
}

// One client serves every case. The check that no replies are pending after each case proves that
// the failure used exactly the queued replies, so nothing leaks into the next case.
TEST_F(InventoryClientTest, FailuresEndTheLookupWithTheServiceError) {
  struct Case {
    std::vector<std::pair<int, std::string>> replies;
    std::string message;
  };
  // A JSON message field is used followed by a period ("Instance not found."), while other bodies
  // are quoted raw (500, 503). In the fifth case the second page names /p2 again after /p2 was
  // already fetched, which ends the walk instead of looping. A resources value that is an object
  // rather than an array fails with a message naming the field.
  const Case cases[] = {
      {{{404, R"({"status_code":404,"message":"Instance not found","error_code":"RC-404"})"}},
       "Error response from server. Status code: 404; message: Instance not found."},
      {{{500, "{}"}}, "Error response from server. Status code: 500; message: {}"},
      {{{503, "busy"}}, "Error response from server. Status code: 503; message: busy"},
      {{{200, page({"d1"}, "/p2")}, {500, R"({"message":"page gone"})"}},
       "Error response from server. Status code: 0; message: page gone."},
      {{{200, page({"d1"}, "/p2")}, {200, page({"d2"}, "/p2")}},
       "The inventory service returned the page /p2 twice"},
      {{{200, R"({"resources":{"a":1}})"}}, "resources"},
  };
  auto client = NewInventoryClient(kBase, *context);
  for (const auto& c : cases) {
    for (const auto& [status, body] : c.replies) fake.Reply(status, body);
    auto all = client.GetAllQDSResources();
    ASSERT_FALSE(all) << c.message;
    EXPECT_THAT(all.error().message, ::testing::HasSubstr(c.message));
    EXPECT_EQ(fake.pendingReplies(), 0u) << c.message;
  }
}

// None of these is a path that starts with a single slash: an @host form, a protocol-relative
// //host, an absolute URL, a malformed scheme, a relative path and a bare query.
TEST_F(InventoryClientTest, ANextPageOutsideTheInventorysHostEndsTheWalk) {
  const std::string hostile[] = {
      "@127.0.0.1:40869/capture",     "//evil.example/x", "http://127.0.0.1:9/x", "https:/x",
      "v1/resource_instances?page=2", "?page=2",
  };
  auto client = NewInventoryClient(kBase, *context);
  for (const auto& next : hostile) {
    const std::string message =
        "The inventory service returned a next page that is not a path: " + next;
    // One reply for the listing and one for the name search: both stop at the page whose next_url
    // is rejected.
    fake.Reply(200, page({"d1"}, next));
    auto all = client.GetAllQDSResources();
    ASSERT_FALSE(all) << next;
    EXPECT_EQ(all.error().message, message);

    fake.Reply(200, page({"other"}, next));
    auto lookup = client.GetResource("db");
    ASSERT_FALSE(lookup) << next;
    EXPECT_EQ(lookup.error().message, message);
  }
  // Two exchanges per candidate means only each call's first page was requested.
  EXPECT_EQ(fake.exchanges().size(), 2 * std::size(hostile)) << "no request left the host";
  // An accepted path is joined directly after the base.
  EXPECT_EQ(NextPageURL(kBase, "/v1/resource_instances?start=x"),
            "https://inv.example/v1/resource_instances?start=x");
}

// An empty resource group is still sent as resource_group_id= with no value rather than being left
// out. The two empty pages answer both plan patterns.
TEST_F(InventoryClientTest, AnEmptyResourceGroupIsStillSent) {
  context->Config().SetResourceGroup({});
  fake.Reply(200, page({})).Reply(200, page({}));
  auto client = NewInventoryClient(kBase, *context);
  ASSERT_TRUE(client.GetAllQDSResources());
  EXPECT_EQ(fake.exchanges()[0].request.url,
            "https://inv.example/v1/resource_instances?resource_group_id=&"
            "resource_plan_id=vaults-of-%2A");
}

}  // namespace
}  // namespace qst::api
