/*
 * Tests how API base URLs are derived. EnvironmentKey maps a CRN's service name and a cloud name
 * to an environment key, and EnvironmentURL fills a region into that environment's host setting.
 * The three data-service functions combine these with region rules and the QDS_API and
 * QDS_API_REGION overrides. InventoryEndpoint picks inventory URLs from console and cloud names,
 * or from QDS_INVENTORY_API. Each case uses a fresh FakeEnvironment holding only its own
 * variables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "kit/core/fake_environment.hpp"
#include "plugin/endpoints/endpoints.hpp"
#include "service_settings.hpp"

namespace {

namespace endpoints = qst::endpoints;

// A CRN with the given service name in field 5.
std::string crn(const std::string& service) {
  // Colon-separated fields, counting from one: crn, v1, provider, public, then the service, ten
  // fields in all.
  return "crn:v1:norvale:public:" + service + ":us-south:a/acc:inst:task:t1";
}

// The expected base URL: the host setting with the region in its slot.
std::string url(std::string host, const std::string& region) {
  // Replaces the first "%s" in the host setting with the region, mirroring how EnvironmentURL is
  // expected to fill the slot.
  host.replace(host.find("%s"), 2, region);
  return "https://" + host + "/v4/norvale";
}

// Exact message shared by every failure to pick an environment; region errors append a detail to
// it.
const std::string kUnable = "Unable to derive API endpoint for Quillstone";

TEST(Endpoints, EnvironmentKeyFromServiceSuffixThenCloudName) {
  // A known suffix at the end of the service name picks the key under any cloud, whatever precedes
  // it; "x-pipeline" still gives pipeline. Without a suffix, "staging" gives staging and "stratos"
  // gives production. Matching is case-sensitive, so "Staging" and "PIPELINE" fail. An empty CRN,
  // or one with fewer than five fields, has no service name and falls back to the cloud.
  struct Case {
    std::string crn;
    const char* cloud;
    const char* key;  // nullptr: no key can be derived
  } cases[] = {
      {crn("quillstone-redis-pipeline"), "staging", "pipeline"},
      {crn("quillstone-redis-dev-kx-01"), "", "dev-kx-01"},
      {crn("quillstone-redis-dev-kx-02"), "anything", "dev-kx-02"},
      {crn("quillstone-redis-dev-kx-03"), "stratos", "dev-kx-03"},
      {crn("quillstone-redis-test-kx-01"), "stratos", "test-kx-01"},
      {crn("quillstone-redis-preproduction"), "stratos", "preproduction"},
      {crn("quillstone-redis"), "staging", "staging"},
      {crn("quillstone-redis"), "stratos", "production"},
      {crn("quillstone-redis"), "Staging", nullptr},
      {crn("quillstone-redis-PIPELINE"), "other", nullptr},
      {"", "stratos", "production"},
      {"a:b:c:d", "staging", "staging"},  // fewer than 5 fields: no service name
      {"a:b:c:d:x-pipeline", "", "pipeline"},
  };
  for (const auto& c : cases) {
    auto key = endpoints::EnvironmentKey(c.crn, c.cloud);
    // A null key in the case means the call must fail with the exact message above.
    if (c.key) {
      ASSERT_TRUE(key.has_value()) << c.crn << " / " << c.cloud;
      EXPECT_EQ(*key, c.key) << c.crn;
    } else {
      ASSERT_FALSE(key.has_value()) << c.crn;
      EXPECT_EQ(key.error().message, kUnable);
    }
  }
}

TEST(Endpoints, EveryEnvironmentHasItsHostSetting) {
  struct Case {
    const char* key;
    const char* host;
  } cases[] = {
      {"production", qst::settings::kQDSHostProduction},
      {"staging", qst::settings::kQDSHostStaging},
      {"preproduction", qst::settings::kQDSHostPreproduction},
      {"dev-kx-01", qst::settings::kQDSHostDevKx01},
      {"dev-kx-02", qst::settings::kQDSHostDevKx02},
      {"dev-kx-03", qst::settings::kQDSHostDevKx03},
      {"test-kx-01", qst::settings::kQDSHostTestKx01},
      {"pipeline", qst::settings::kQDSHostPipeline},
  };
  for (const auto& c : cases) {
    // Every key, including each development and test environment, must resolve, with eu-gb placed
    // in its host.
    EXPECT_EQ(endpoints::EnvironmentURL(c.key, "eu-gb").value(), url(c.host, "eu-gb")) << c.key;
  }
}

TEST(Endpoints, DataServiceURLs) {
  const std::string devCRN = crn("quillstone-postgresql-dev-kx-02");
  const std::string prodCRN = crn("quillstone-postgresql");
  qst::models::Resource inTokyo;
  inTokyo.CRN = prodCRN;
  inTokyo.RegionID = "jp-tok";
  qst::models::Resource devInFrankfurt;
  devInFrankfurt.CRN = devCRN;
  devInFrankfurt.RegionID = "eu-de";

  using Vars = std::map<std::string, std::string, std::less<>>;
  // Region rules fixed by the cases. The plain function uses the current region as given and
  // ignores QDS_API_REGION. The resource form uses the resource's region and its CRN's key, even
  // outside the fallback list. The CRN form keeps the current region only if it is on that list,
  // falling back to us-south for jp-tok. QDS_API_REGION overrides it, even when empty. The CRN
  // must have exactly ten fields. QDS_API beats everything, even malformed input.
  struct Case {
    const char* name;
    Vars vars;
    std::function<kit::Result<std::string>(const kit::Environment&)> call;
    std::string expected;  // base URL, or the error text when `fails`
    bool fails = false;
  } cases[] = {
      {"Quillstone uses the current region as it is",
       {{"QDS_API_REGION", "eu-de"}},
       [](auto& env) { return endpoints::Quillstone(env, "stratos", "jp-tok"); },
       url(qst::settings::kQDSHostProduction, "jp-tok")},
      {"Quillstone on staging",
       {},
       [](auto& env) { return endpoints::Quillstone(env, "staging", "us-east"); },
       url(qst::settings::kQDSHostStaging, "us-east")},
      {"Quillstone with an unknown cloud",
       {},
       [](auto& env) { return endpoints::Quillstone(env, "", "us-south"); },
       kUnable,
       true},
      {"resource region outside the fallback list",
       {{"QDS_API_REGION", "eu-gb"}},
       [&](auto& env) { return endpoints::QuillstoneFromResource(env, "stratos", inTokyo); },
       url(qst::settings::kQDSHostProduction, "jp-tok")},
      {"resource of a development environment under any cloud",
       {},
       [&](auto& env) { return endpoints::QuillstoneFromResource(env, "other", devInFrankfurt); },
       url(qst::settings::kQDSHostDevKx02, "eu-de")},
      {"CRN with a current region outside the list falls back to us-south",
       {},
       [&](auto& env) { return endpoints::QuillstoneFromCRN(env, "stratos", "jp-tok", prodCRN); },
       url(qst::settings::kQDSHostProduction, "us-south")},
      {"CRN keeps eu-de",
       {},
       [&](auto& env) { return endpoints::QuillstoneFromCRN(env, "stratos", "eu-de", devCRN); },
       url(qst::settings::kQDSHostDevKx02, "eu-de")},
      {"CRN region override, even empty",
       {{"QDS_API_REGION", ""}},
       [&](auto& env) { return endpoints::QuillstoneFromCRN(env, "stratos", "eu-de", prodCRN); },
       url(qst::settings::kQDSHostProduction, "")},
      {"CRN region override",
       {{"QDS_API_REGION", "ca-tor"}},
       [&](auto& env) { return endpoints::QuillstoneFromCRN(env, "stratos", "eu-de", prodCRN); },
       url(qst::settings::kQDSHostProduction, "ca-tor")},
      {"CRN with nine fields",
       {},
       [](auto& env) {
         // Nine fields are one too few, so the CRN is rejected before any environment is chosen.
         return endpoints::QuillstoneFromCRN(env, "stratos", "us-south", "crn:v1:a:b:c:d:e:f:g");
       },
       "Given CRN is in an invalid format",
       true},
      {"CRN with eleven fields",
       {},
       [&](auto& env) {
         // prodCRN has ten fields; appending one more makes eleven, which is rejected as well.
         return endpoints::QuillstoneFromCRN(env, "stratos", "us-south", prodCRN + ":x");
       },
       "Given CRN is in an invalid format",
       true},
      {"a task id that is not a CRN",
       {},
       [](auto& env) { return endpoints::QuillstoneFromCRN(env, "stratos", "us-south", "42"); },
       "Given CRN is in an invalid format",
       true},
      {"QDS_API wins over everything, even a malformed CRN",
       {{"QDS_API", "http://127.0.0.1:8080/v4/norvale"}, {"QDS_API_REGION", "x"}},
       [](auto& env) { return endpoints::QuillstoneFromCRN(env, "Staging", "jp-tok", "42"); },
       "http://127.0.0.1:8080/v4/norvale"},
      {"QDS_API set to empty is used",
       {{"QDS_API", ""}},
       [&](auto& env) { return endpoints::QuillstoneFromResource(env, "", inTokyo); },
       ""},
      {"QDS_API for calls about no deployment",
       {{"QDS_API", "http://sim"}},
       [](auto& env) { return endpoints::Quillstone(env, "", ""); },
       "http://sim"},
      {"a region that would change the host is refused",
       {{"QDS_API_REGION", "evil.example/x?"}},
       [&](auto& env) { return endpoints::QuillstoneFromCRN(env, "stratos", "eu-de", prodCRN); },
       kUnable + ": invalid region name \"evil.example/x?\"",
       true},
  };
  for (const auto& c : cases) {
    kit::FakeEnvironment env;
    // The variables replace the environment's set wholesale, so no variable from an earlier case
    // survives.
    env.variables = c.vars;
    auto result = c.call(env);
    if (c.fails) {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error().message, c.expected) << c.name;
    } else {
      // GoogleTest builds the streamed message only when the assertion fails, so error() is read
      // only on a result without a value.
      ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message;
      EXPECT_EQ(*result, c.expected) << c.name;
    }
  }
}

TEST(Endpoints, InventoryURLs) {
  using Vars = std::map<std::string, std::string, std::less<>>;
  // The rows fix which console URLs give the v1 inventory URLs and which give v2. An empty console
  // with an empty cloud gives v1 production. Only the exact cloud "staging" selects staging;
  // "STAGING" gets production. QDS_INVENTORY_API overrides both, even when set to empty.
  struct Case {
    Vars vars;
    const char* console;
    const char* cloud;
    std::string expected;
  } cases[] = {
      {{}, "https://console.norvale.com", "stratos", qst::settings::kInventoryV1ProductionURL},
      {{}, "", "", qst::settings::kInventoryV1ProductionURL},
      {{}, "https://console.test.norvale.com", "staging", qst::settings::kInventoryV1StagingURL},
      {{}, "https://cloud.norvale.com", "stratos", qst::settings::kInventoryV2ProductionURL},
      {{}, "https://console.example/cloud", "staging", qst::settings::kInventoryV2StagingURL},
      {{}, "https://cloud.norvale.com", "STAGING", qst::settings::kInventoryV2ProductionURL},
      {{{"QDS_INVENTORY_API", "http://127.0.0.1:9"}},
       "https://cloud.norvale.com",
       "staging",
       "http://127.0.0.1:9"},
      {{{"QDS_INVENTORY_API", ""}}, "", "stratos", ""},
  };
  for (const auto& c : cases) {
    kit::FakeEnvironment env;
    env.variables = c.vars;
    EXPECT_EQ(endpoints::InventoryEndpoint(env, c.console, c.cloud), c.expected)
        << c.console << " / " << c.cloud;
  }
}

}  // namespace
