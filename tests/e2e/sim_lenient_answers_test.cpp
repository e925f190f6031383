// Odd but accepted service answers and host files, run against the service
// simulator: text that is not valid Unicode reads as U+FFFD instead of failing
// the run, any-JSON values keep their number literals with sorted keys, and a
// next page elsewhere than on the inventory's host ends the listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/sim_fixture.hpp"

namespace {

using nlohmann::json;

// The UTF-8 bytes of U+FFFD, which the plug-in is expected to print in place of each unpaired
// surrogate escape in the text it reads.
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Each test gets a fresh simulator and a sandbox logged in to it. sandbox is declared after sim
// because its initialiser reads sim, and members are initialised in declaration order.
class SimLenientAnswers : public ::testing::Test {
 protected:
  e2e::Sim sim;
  e2e::SimSandbox sandbox{sim};
};

TEST_F(SimLenientAnswers, OneOddRecordDoesNotFailTheListing) {
  // Replaces the answer to the inventory listing with two records, one of whose names holds an
  // unpaired high surrogate escape. The run must still succeed and show both names.
  sim.Fault({{"route", "/v1/resource_instances"},
             {"status", 200},
             {"body", R"({"resources":[{"name":"odd\ud800-db","crn":"crn:v1:odd"},)"
                      R"({"name":"plain-db","crn":"crn:v1:plain"}]})"}});
  auto run = sandbox.Run({"deployments"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(std::string("odd") + kReplacement + "-db"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("plain-db"), std::string::npos) << run.out;
  // The injected answer stands for one page only, so the later page still comes from the
  // simulator's world and shows a seeded deployment such as jobs-rabbitmq.
  EXPECT_NE(run.out.find("jobs-rabbitmq"), std::string::npos) << "the second pattern's page";
}

TEST_F(SimLenientAnswers, AnyJSONKeepsItsNumbersWithSortedKeys) {
  // The literals would change if read through a double: 1.50 would lose its trailing zero, 1E3 its
  // exponent form, and the 23-digit integer does not fit in 64 bits. The expected text lists the
  // keys as a, big, c, indented one space per level.
  sim.Fault({{"route", "/v4/norvale/deployments/" + e2e::PathEscape(sim.Crn("demo-postgres"))},
             {"status", 200},
             {"body", R"({"deployment":{"id":"d","platform_options":{"c":1E3,"a":1.50,)"
                      R"("big":12345678901234567890123}}})"}});
  auto run = sandbox.Run({"about", "demo-postgres", "--json"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("  \"platform_options\": {\n   \"a\": 1.50,\n"
                         "   \"big\": 12345678901234567890123,\n   \"c\": 1E3\n  },\n"),
            std::string::npos)
      << run.out;
}

TEST_F(SimLenientAnswers, AnOddUnknownMemberOfTheHostFileIsKeptAndDoesNotStopThePlugIn) {
  const auto host = sandbox.Home() / ".norvalecloud" / "config.json";
  std::string text = e2e::ReadFile(host);
  const json before = json::parse(text);
  ASSERT_EQ(text.front(), '{');
  // Inserting just after the opening brace keeps the file valid JSON only because the file already
  // has members to follow the added comma. The value holds a lone low surrogate escape.
  text.insert(1, R"("OddMember": "lone \udc00 escape",)");
  std::ofstream(host, std::ios::trunc) << text;

  auto run = sandbox.Run({"deployments"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  json after = json::parse(e2e::ReadFile(host));
  EXPECT_EQ(after["OddMember"], std::string("lone ") + kReplacement + " escape");
  after.erase("OddMember");
  // The run refreshes both tokens, so they are only checked for presence and then dropped before
  // the rest is compared.
  for (const char* token : {"IAMToken", "IAMRefreshToken"}) {
    EXPECT_TRUE(after.contains(token));
    after.erase(token);
  }
  json expected = before;
  expected.erase("IAMToken");
  expected.erase("IAMRefreshToken");
  EXPECT_EQ(after, expected) << "nothing else is lost";
}

TEST_F(SimLenientAnswers, ANextPageOnAnotherHostEndsTheListing) {
  // Three next_url forms that leave the inventory's host: one beginning with "@", a
  // scheme-relative URL and an absolute URL. Each must fail the run with status 1 and name the
  // URL.
  for (const std::string next :
       {"@localhost:1/capture", "//127.0.0.1:1/x", "http://127.0.0.1:1/x"}) {
    sim.Fault({{"route", "/v1/resource_instances"},
               {"status", 200},
               {"body", json{{"next_url", next}, {"resources", json::array()}}.dump()}});
    auto run = sandbox.Run({"deployments"});
    EXPECT_EQ(run.status, 1) << next;
    EXPECT_NE(run.out.find("FAILED\nThe inventory service returned a next page that is not a "
                           "path: " +
                           next + "\n"),
              std::string::npos)
        << run.out;
  }
}

}  // namespace
