/*
 * Tests command-line parsing into Options and the behaviour of a running Simulator. ParseOptions
 * returns a variant holding either Options or an error string, and it accepts both "--flag value"
 * and "--flag=value". ServerTest empties SetUp, so each server test builds its own simulator from
 * the options it needs.
 */
#include <cstdio>
#include <fstream>

#include "sim/options.hpp"
#include "sim_fixture.hpp"

namespace sim::testing {
namespace {

TEST(SimOptions, ParsesEveryFlag) {
  // Mixes the separate-value form with the "--cert-out=" form to show that both are parsed.
  auto parsed =
      ParseOptions({"--port", "8080", "--tls", "--cert-out=/tmp/ca.pem", "--page-size", "7",
                    "--task-seconds", "0.5", "--latency-ms", "20", "--resources", "10000",
                    "--pg-port", "5432", "--pg-user", "me", "--redis-port", "6379"});
  // The streamed message is only evaluated when the assertion fails, so std::get<std::string> is
  // read only when the error alternative is held.
  ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<std::string>(parsed);
  const Options o = std::get<Options>(parsed);
  EXPECT_EQ(o.port, 8080);
  EXPECT_TRUE(o.tls);
  EXPECT_EQ(o.certOut, "/tmp/ca.pem");
  EXPECT_EQ(o.pageSize, 7u);
  EXPECT_DOUBLE_EQ(o.taskSeconds, 0.5);
  EXPECT_EQ(o.latencyMs, 20);
  EXPECT_EQ(o.resources, 10000u);
  EXPECT_EQ(o.pgPort, 5432);
  EXPECT_EQ(o.pgUser, "me");
  EXPECT_EQ(o.redisPort, 6379);
}

TEST(SimOptions, RefusesBadFlags) {
  // In order: a port out of range, a flag missing its value, a zero page size, negative seconds,
  // an unknown flag, a value on a flag that takes none, and a non-numeric count. Each must give an
  // error string.
  for (const auto& args : std::vector<std::vector<std::string>>{{"--port", "70000"},
                                                                {"--port"},
                                                                {"--page-size", "0"},
                                                                {"--task-seconds", "-1"},
                                                                {"--bogus"},
                                                                {"--tls=yes"},
                                                                {"--resources", "many"}}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseOptions(args))) << args[0];
  }
}

class ServerTest : public SimFixture {
  // No simulator is started here. TearDown still resets sim_ for whatever the test built.
  void SetUp() override {}
};

TEST_F(ServerTest, ServesHttpsTrustedThroughItsCa) {
  Options options;
  options.tls = true;
  // Built directly, without the fixture clock, so client_ and world_ stay unset in this test.
  sim_ = std::make_unique<Simulator>(options);
  sim_->Start();
  // rfind at position 0 is a prefix test for an https loopback URL.
  ASSERT_EQ(sim_->BaseUrl().rfind("https://127.0.0.1:", 0), 0u);
  const std::string caFile = ::testing::TempDir() + "/sim-ca.pem";
  // The CA PEM goes to a file because the client takes a certificate path.
  std::ofstream(caFile) << sim_->CaPem();

  httplib::Client trusting(sim_->BaseUrl());
  trusting.set_ca_cert_path(caFile.c_str());
  trusting.enable_server_certificate_verification(true);
  auto ok = trusting.Get("/_sim/health");
  ASSERT_TRUE(ok) << httplib::to_string(ok.error());
  EXPECT_EQ(ok->status, 200);

  httplib::Client untrusting(sim_->BaseUrl());
  untrusting.enable_server_certificate_verification(true);
  // /dev/null supplies no CA, so verification fails and the Get result is false.
  untrusting.set_ca_cert_path("/dev/null");
  EXPECT_FALSE(untrusting.Get("/_sim/health"));
  std::remove(caFile.c_str());
}

TEST_F(ServerTest, ATakenPortIsRefused) {
  Simulator first(Options{});
  first.Start();
  Options options;
  // second asks for the port that first already holds, so its Start must throw.
  options.port = first.Port();
  Simulator second(options);
  EXPECT_THROW(second.Start(), std::runtime_error);
}

TEST_F(ServerTest, LocalServersReplaceTheDemoHosts) {
  Options options;
  options.pgPort = 5999;
  options.pgUser = "tester";
  options.redisPort = 6999;
  StartSim(options);
  // The connection record must show the local host and port in place of the demo host.
  const Json pg =
      Body(Get(Deployment("demo-postgres") + "/users/tester/connections"))["connection"];
  EXPECT_EQ(pg["postgres"]["hosts"][0], Json::parse(R"({"hostname":"127.0.0.1","port":5999})"));
  // The first CLI argument is a key=value connection string built from the local port and pgUser.
  EXPECT_EQ(pg["cli"]["arguments"][0][0],
            "host=127.0.0.1 port=5999 dbname=postgres user=tester sslmode=prefer");
  // pgUser also becomes the deployment's admin username.
  EXPECT_EQ(Body(Get(Deployment("demo-postgres")))["deployment"]["admin_username"], "tester");
  const Json redis =
      Body(Get(Deployment("demo-redis") + "/users/default/connections"))["connection"];
  // Redis CLI arguments carry the local port as text together with the user name.
  EXPECT_EQ(redis["cli"]["arguments"][0],
            Json::parse(R"(["-h","127.0.0.1","-p","6999","--user","default"])"));
}

}  // namespace
}  // namespace sim::testing
