#include "sim_fixture.hpp"

namespace sim::testing {
namespace {

class IdentityTest : public SimFixture {
 protected:
  httplib::Result IamRefresh(const std::string& token, const std::string& client = "nc:nc") {
    httplib::Headers h{{"Authorization", "Basic " + Base64(client)}};
    return client_->Post(
        "/identity/token", h,
        "grant_type=refresh_token&refresh_token=" + token + "&response_type=cloud_iam",
        "application/x-www-form-urlencoded");
  }
  httplib::Result CfRefresh(const std::string& token) {
    httplib::Headers h{{"Authorization", "Basic Y2Y6"}};  // "cf:"
    return client_->Post("/oauth/token", h,
                         "grant_type=refresh_token&refresh_token=" + token + "&scope=",
                         "application/x-www-form-urlencoded");
  }
  static std::string Base64(const std::string& s) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int val = 0, bits = -6;
    for (unsigned char c : s) {
      val = (val << 8) + c;
      bits += 8;
      while (bits >= 0) {
        out += t[(val >> bits) & 63];
        bits -= 6;
      }
    }
    if (bits > -6) out += t[((val << 8) >> (bits + 8)) & 63];
    while (out.size() % 4) out += '=';
    return out;
  }
  int InventoryStatus(const httplib::Headers& h) {
    return client_->Get("/v1/resource_instances?name=demo-redis", h)->status;
  }
};

TEST_F(IdentityTest, IamRefreshTokensRotateAndUsedOnesAreRefused) {
  auto first = IamRefresh(Seed("iam_refresh"));
  ASSERT_EQ(first->status, 200) << first->body;
  const Json issued = Body(first);
  EXPECT_EQ(issued["token_type"], "Bearer");
  EXPECT_EQ(InventoryStatus(Bearer(issued["access_token"])), 200);

  const std::string refresh = issued["refresh_token"];
  ASSERT_EQ(IamRefresh(refresh)->status, 200);
  auto again = IamRefresh(refresh);
  EXPECT_EQ(again->status, 400);
  EXPECT_EQ(Body(again)["errorCode"], "SXNIM0407E");
  EXPECT_FALSE(Body(again)["errorDetails"].get<std::string>().empty());

  // The old access token stays valid after its refresh token was used.
  EXPECT_EQ(InventoryStatus(Bearer(issued["access_token"])), 200);
  // Sandboxes share the seed, so it can be redeemed again.
  EXPECT_EQ(IamRefresh(Seed("iam_refresh"))->status, 200);
}

TEST_F(IdentityTest, IamRefusesWrongClientUnknownTokenAndWrongGrant) {
  auto wrongClient = IamRefresh(Seed("iam_refresh"), "nc:wrong");
  EXPECT_EQ(wrongClient->status, 401);
  auto unknown = IamRefresh("nope");
  EXPECT_EQ(unknown->status, 400);
  EXPECT_EQ(Body(unknown)["errorCode"], "SXNIM0407E");
  EXPECT_FALSE(Body(unknown).contains("errorDetails"));
  auto grant = client_->Post("/identity/token", {{"Authorization", "Basic " + Base64("nc:nc")}},
                             "grant_type=password&response_type=cloud_iam",
                             "application/x-www-form-urlencoded");
  EXPECT_EQ(grant->status, 400);
  EXPECT_NE(Body(grant)["errorCode"], "SXNIM0407E");
}

TEST_F(IdentityTest, CloudFoundryRefreshUsesItsOwnErrorCodes) {
  auto ok = CfRefresh(Seed("cf_refresh"));
  ASSERT_EQ(ok->status, 200) << ok->body;
  const std::string refresh = Body(ok)["refresh_token"];
  ASSERT_EQ(CfRefresh(refresh)->status, 200);
  auto used = CfRefresh(refresh);
  EXPECT_EQ(Body(used)["error"], "invalid_grant");
  auto unknown = CfRefresh("nope");
  EXPECT_EQ(unknown->status, 401);
  EXPECT_EQ(Body(unknown)["error"], "invalid-token");
}

TEST_F(IdentityTest, ServicesCheckTheAccessToken) {
  auto missing = client_->Get("/v1/resource_instances?name=demo-redis");
  EXPECT_EQ(missing->status, 401);
  EXPECT_EQ(Body(missing)["status_code"], 401);
  EXPECT_EQ(InventoryStatus(Bearer("forged")), 401);

  // A Cloud Foundry token serves the data service, not the inventory; an empty
  // Authorization before it does not hide it.
  const std::string cf = Seed("cf_access");
  EXPECT_EQ(InventoryStatus(Bearer(cf)), 401);
  httplib::Headers two{{"Authorization", ""}, {"Authorization", "bearer " + cf}};
  EXPECT_EQ(client_->Get("/v4/norvale/deployables", two)->status, 200);
  auto denied = client_->Get("/v4/norvale/deployables");
  EXPECT_EQ(denied->status, 401);
  EXPECT_TRUE(Body(denied).contains("errors"));
}

TEST_F(IdentityTest, IssuedAccessTokensExpire) {
  const Json issued = Body(IamRefresh(Seed("iam_refresh")));
  Advance(86400 + 1);
  auto expired = client_->Get("/v1/resource_instances?name=x", Bearer(issued["access_token"]));
  EXPECT_EQ(expired->status, 401);
  EXPECT_NE(Body(expired)["message"].get<std::string>().find("expired"), std::string::npos);
  EXPECT_EQ(InventoryStatus(Auth()), 200);
}

}  // namespace
}  // namespace sim::testing
