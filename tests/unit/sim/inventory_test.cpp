/*
 * Tests the simulator's resource-instance listing: lookup by name, lookup by CRN with its 404
 * error record, paging by resource group and plan pattern, a large generated world, and refusal of
 * bad paging queries. Each test talks to the fixture's in-process simulator, which runs with a
 * page size of 3 unless a test sets another. Walk follows next_url from page to page and gathers
 * every name, so a test can check that the pages together hold each instance exactly once.
 */
#include <set>

#include "sim_fixture.hpp"

namespace sim::testing {
namespace {

class InventoryTest : public SimFixture {
 protected:
  // Follows next_url the way the plug-in does: base URL followed by the text.
  std::vector<std::string> Walk(const std::string& first, int* pages) {
    std::vector<std::string> names;
    std::string url = first;
    *pages = 0;
    // An empty next_url marks the last page. The 1000-page cap stops a server that never returns
    // an empty next_url from hanging the test.
    while (!url.empty()) {
      auto r = Get(url);
      EXPECT_EQ(r->status, 200) << r->body;
      const Json page = Body(r);
      ++*pages;
      // rows_count must count the rows on this page only, not the total across all pages.
      EXPECT_EQ(page["rows_count"], page["resources"].size());
      for (const auto& res : page["resources"]) names.push_back(res["name"]);
      // next_url is sent as a path on the same client, because the client was built from host and
      // port.
      url = page["next_url"];
      if (*pages > 1000) break;
    }
    return names;
  }
  // The first resource group in the world snapshot that StartSim fetched.
  std::string DefaultGroup() const { return world_["resource_groups"][0]["id"]; }
};

TEST_F(InventoryTest, NameLookupIgnoresCaseAndListsEveryMatch) {
  const Json page = Body(Get("/v1/resource_instances?name=demo-postgres"));
  // Both names differ only in case. "Demo-Postgres" is expected before "demo-postgres", and both
  // fit on one page, so next_url is empty.
  ASSERT_EQ(page["resources"].size(), 2u);
  EXPECT_EQ(page["resources"][0]["name"], "Demo-Postgres");
  EXPECT_EQ(page["resources"][1]["name"], "demo-postgres");
  EXPECT_EQ(page["next_url"], "");
}

TEST_F(InventoryTest, CrnLookupAnswersTheRecordOrTheErrorRecord) {
  const std::string crn = Crn("demo-mongodb");
  auto found = Get("/v1/resource_instances/" + Enc(crn));
  ASSERT_EQ(found->status, 200);
  const Json r = Body(found);
  EXPECT_EQ(r["crn"], crn);
  EXPECT_EQ(r["name"], "demo-mongodb");
  for (const char* key :
       {"account_id", "create_time", "created_at", "dashboard_url", "deleted_at", "guid", "id",
        "last_operation", "plan_history", "region_id", "resource_aliases_url",
        "resource_bindings_url", "resource_group_id", "resource_id", "resource_keys_url",
        "resource_plan_id", "state", "type", "updated_at"})
    EXPECT_TRUE(r.contains(key)) << key;
  // Nine colons means the CRN has ten fields.
  EXPECT_EQ(std::count(crn.begin(), crn.end(), ':'), 9);

  // The trailing "x" gives a CRN that matches no record. Enc escapes its colons and slashes so it
  // stays one path segment.
  auto missing = Get("/v1/resource_instances/" + Enc(crn + "x"));
  EXPECT_EQ(missing->status, 404);
  const Json e = Body(missing);
  EXPECT_EQ(e["status_code"], 404);
  EXPECT_FALSE(e["message"].get<std::string>().empty());
  EXPECT_FALSE(e["error_code"].get<std::string>().empty());
}

TEST_F(InventoryTest, PagesOfAPlanPatternHoldEachInstanceOnce) {
  int pages = 0;
  // %2A is an encoded '*'. The fixture turns off client URL encoding, so it reaches the server
  // exactly as written.
  const auto names = Walk("/v1/resource_instances?resource_group_id=" + DefaultGroup() +
                              "&resource_plan_id=vaults-of-%2A",
                          &pages);
  const std::set<std::string> expected = {
      "demo-postgres",  "orders-postgres",    "demo-broken",        "demo-redis",
      "sessions-redis", "demo-mongodb",       "catalog-mongodb",    "demo-etcd",
      "config-etcd",    "demo-elasticsearch", "logs-elasticsearch", "demo-cassandra"};
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
  // Set equality plus equal sizes means no name repeats across pages.
  EXPECT_EQ(names.size(), expected.size());
  // Twelve names at three per page give 4 pages, so an extra empty last page would fail this.
  EXPECT_EQ(pages, 4);  // page size 3

  const auto queues = Walk("/v1/resource_instances?resource_group_id=" + DefaultGroup() +
                               "&resource_plan_id=queues-of-%2A",
                           &pages);
  // The two queue instances come back in this order on one page.
  EXPECT_EQ(queues, (std::vector<std::string>{"demo-rabbitmq", "jobs-rabbitmq"}));
}

// StartSim replaces the simulator that SetUp started. pageSize 100 is kept because the fixture
// only swaps a page size that equals the default.
TEST_F(InventoryTest, LargeWorldFillsTheTargetedGroup) {
  Options options;
  options.resources = 500;
  options.pageSize = 100;
  StartSim(options);
  int pages = 0;
  const auto vaults = Walk("/v1/resource_instances?resource_group_id=" + DefaultGroup() +
                               "&resource_plan_id=vaults-of-%2A",
                           &pages);
  const auto queues = Walk("/v1/resource_instances?resource_group_id=" + DefaultGroup() +
                               "&resource_plan_id=queues-of-%2A",
                           &pages);
  // Every one of the 500 generated resources falls in the default group under one of the two plan
  // patterns.
  EXPECT_EQ(vaults.size() + queues.size(), 500u);
  EXPECT_EQ(std::set<std::string>(vaults.begin(), vaults.end()).size(), vaults.size());
}

TEST_F(InventoryTest, BadPagingParametersAreRefused) {
  // Covers a non-numeric start, a negative start and a zero limit. Each must be refused with 400
  // in both the HTTP status and the body's status_code.
  for (const char* query : {"start=x", "start=-1", "limit=0"}) {
    auto r = Get(std::string("/v1/resource_instances?") + query);
    EXPECT_EQ(r->status, 400) << query;
    EXPECT_EQ(Body(r)["status_code"], 400) << query;
  }
}

}  // namespace
}  // namespace sim::testing
