#include "sim_fixture.hpp"

namespace sim::testing {
namespace {

class FaultsTest : public SimFixture {
 protected:
  int AddFault(const Json& fault) {
    return client_->Post("/_sim/faults", fault.dump(), "application/json")->status;
  }
};

TEST_F(FaultsTest, StatusFaultsAnswerTheNextRequestsOfTheirRoute) {
  ASSERT_EQ(AddFault({{"route", "/v1/resource_instances"}, {"count", 2}, {"status", 503}}), 201);
  auto first = Get("/v1/resource_instances?name=demo-redis");
  EXPECT_EQ(first->status, 503);
  EXPECT_EQ(Body(first)["status_code"], 503);              // in the inventory's error shape
  EXPECT_EQ(Get("/v4/norvale/deployables")->status, 200);  // another route
  EXPECT_EQ(Get("/v1/resource_instances?name=demo-redis")->status, 503);
  EXPECT_EQ(Get("/v1/resource_instances?name=demo-redis")->status, 200);
  EXPECT_EQ(Body(client_->Get("/_sim/faults"))["faults"].size(), 0u);

  ASSERT_EQ(AddFault({{"route", "/v4/norvale/deployables"}, {"status", 500}, {"body", "oops"}}),
            201);
  auto raw = Get("/v4/norvale/deployables");
  EXPECT_EQ(raw->status, 500);
  EXPECT_EQ(raw->body, "oops");
}

TEST_F(FaultsTest, BrokenAnswersReachTheClientAsBroken) {
  ASSERT_EQ(AddFault({{"route", "/v4/norvale/deployables"}, {"malformed", true}}), 201);
  auto malformed = Get("/v4/norvale/deployables");
  EXPECT_EQ(malformed->status, 200);
  EXPECT_TRUE(Json::parse(malformed->body, nullptr, false).is_discarded());

  ASSERT_EQ(AddFault({{"route", "/v4/norvale/deployables"}, {"close", true}}), 201);
  EXPECT_FALSE(Get("/v4/norvale/deployables"));

  ASSERT_EQ(AddFault({{"route", "/v4/norvale/deployables"}, {"truncate", true}}), 201);
  EXPECT_FALSE(Get("/v4/norvale/deployables"));

  ASSERT_EQ(
      AddFault({{"route", "/v4/norvale/deployables"}, {"huge-body", true}, {"bytes", 3000000}}),
      201);
  auto huge = Get("/v4/norvale/deployables");
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->body.size(), 3000000u);
  EXPECT_EQ(Body(huge)["padding"].get<std::string>().size(), 3000000u - 14);

  EXPECT_EQ(Get("/v4/norvale/deployables")->status, 200);  // all used up
}

TEST_F(FaultsTest, RedirectFaults) {
  const std::string old = world_["scenarios"]["restarted_task"]["id"];
  ASSERT_EQ(AddFault({{"route", "/v4/norvale/tasks/"}, {"no-location-303", true}}), 201);
  auto noLocation = Get("/v4/norvale/tasks/" + Enc(old));
  EXPECT_EQ(noLocation->status, 303);
  EXPECT_FALSE(noLocation->has_header("Location"));

  ASSERT_EQ(AddFault({{"route", "/v4/norvale/deployables"}, {"redirect-loop", true}}), 201);
  client_->set_follow_location(true);
  auto loop = Get("/v4/norvale/deployables");
  EXPECT_FALSE(loop && loop->status == 200);
}

TEST_F(FaultsTest, StoredFaultsNameTheirAction) {
  const std::vector<std::pair<Json, std::string>> cases = {
      {{{"status", 503}}, "status"},
      {{{"malformed", true}}, "malformed"},
      {{{"truncate", true}}, "truncate"},
      {{{"close", true}}, "close"},
      {{{"huge-body", true}, {"status", 502}}, "huge-body"},
      {{{"redirect-loop", true}}, "redirect-loop"},
      {{{"no-location-303", true}}, "no-location-303"},
      {{{"malformed", false}, {"delay-ms", 20}}, "delay"},
  };
  for (const auto& [fields, action] : cases) {
    Json fault = fields;
    fault["route"] = "/v1";
    auto r = client_->Post("/_sim/faults", fault.dump(), "application/json");
    ASSERT_EQ(r->status, 201) << fault.dump() << " " << r->body;
    EXPECT_EQ(Body(r)["fault"]["action"], action) << fault.dump();
  }
  const Json listed = Body(client_->Get("/_sim/faults"))["faults"];
  ASSERT_EQ(listed.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(listed[i]["action"], cases[i].second) << i;
}

TEST_F(FaultsTest, BadDescriptionsAreRefused) {
  for (const Json& fault : {Json{{"route", "/v1"}}, Json{{"route", "v1"}, {"status", 500}},
                            Json{{"route", "/v1"}, {"status", 500}, {"malformed", true}},
                            Json{{"route", "/v1"}, {"status", 42}}, Json::array()}) {
    EXPECT_EQ(AddFault(fault), 400) << fault.dump();
  }
}

TEST_F(FaultsTest, RequestsAreRecordedForInspection) {
  client_->Delete("/_sim/requests");
  Get("/v1/resource_instances?resource_group_id=g&resource_plan_id=vaults-of-%2A");
  const Json log = Body(client_->Get("/_sim/requests"))["requests"];
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["target"],
            "/v1/resource_instances?resource_group_id=g&resource_plan_id=vaults-of-%2A");
  EXPECT_EQ(log[0]["headers"]["Authorization"][0], "Bearer " + Seed("iam_access"));
}

}  // namespace
}  // namespace sim::testing
