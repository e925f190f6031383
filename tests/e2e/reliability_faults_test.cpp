// Broken services: every fault the simulator can inject, and a service that
// is not there, end a command with one clear error line and status 1, within
// the time-out, leaving the configuration members as they were.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/sandbox.hpp"
#include "e2e/sim_fixture.hpp"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Members of the host files other than the tokens, which every run refreshes.
json Settled(const fs::path& path) {
  auto config = json::parse(e2e::ReadFile(path));
  for (const char* token : {"IAMToken", "IAMRefreshToken", "AccessToken", "RefreshToken"})
    config.erase(token);
  return config;
}

// A loopback port with nothing listening on it.
int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// The files without the lock files that the first write-back creates.
std::vector<std::string> Unlocked(std::vector<std::string> files) {
  std::erase_if(files, [](const std::string& f) { return f.ends_with(".lock"); });
  return files;
}

struct FaultCase {
  std::string name;
  json fault;  // injected on the deployment route; null: the service is not there
};

void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

class ReliabilityFaults : public ::testing::TestWithParam<FaultCase> {
 protected:
  e2e::Sim sim;
  e2e::SimSandbox sandbox{sim};
};

TEST_P(ReliabilityFaults, OneErrorLineStatusOneNothingChanged) {
  const auto& c = GetParam();
  const fs::path host = sandbox.Home() / ".norvalecloud" / "config.json";
  const fs::path cf = sandbox.Home() / ".norvalecloud" / ".cf" / "config.json";
  // A short time-out for the slow answer; the other faults end sooner.
  auto config = json::parse(e2e::ReadFile(host));
  config["HTTPTimeout"] = 3;
  std::ofstream(host, std::ios::trunc) << config.dump(2);
  const auto hostBefore = Settled(host);
  const auto cfBefore = Settled(cf);
  const auto filesBefore = sandbox.Files();

  if (c.fault.is_null()) {
    sandbox.env["QDS_API"] = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/v4/norvale";
  } else {
    json fault = c.fault;
    fault["route"] = "/v4/norvale/deployments";
    sim.Fault(fault);
  }
  const auto run = sandbox.Run({"cxn", "demo-postgres"});

  EXPECT_FALSE(run.timedOut) << "no answer within the time-out";
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  // "FAILED", one line saying what went wrong and an empty line; or, for a
  // failed connection request, the line alone.
  std::string line = run.out;
  if (line.starts_with("FAILED\n") && line.ends_with("\n\n")) {
    line = line.substr(7, line.size() - 9);
  } else {
    ASSERT_TRUE(line.ends_with("\n")) << run.out;
    line.pop_back();
  }
  EXPECT_FALSE(line.empty()) << run.out;
  EXPECT_EQ(line.find('\n'), std::string::npos) << "more than one line:\n" << run.out;
  EXPECT_LT(line.size(), 400u) << "not a clear line:\n" << line.substr(0, 400);
  EXPECT_EQ(Settled(host), hostBefore);
  EXPECT_EQ(Settled(cf), cfBefore);
  EXPECT_EQ(Unlocked(sandbox.Files()), Unlocked(filesBefore));
}

INSTANTIATE_TEST_SUITE_P(
    Injected, ReliabilityFaults,
    ::testing::Values(FaultCase{"ConnectionRefused", nullptr},
                      FaultCase{"ResetMidBody", {{"close", true}, {"count", 10}}},
                      FaultCase{"TimeOut", {{"delay-ms", 8000}}},
                      FaultCase{"ServerErrorEmptyBody", {{"status", 503}, {"body", ""}}},
                      FaultCase{"ServerError500EmptyBody", {{"status", 500}, {"body", ""}}},
                      FaultCase{"MalformedJSON", {{"malformed", true}}},
                      FaultCase{"TruncatedJSON", {{"truncate", true}}},
                      FaultCase{"WrongJSONType", {{"status", 200}, {"body", "[1, 2, 3]"}}},
                      FaultCase{"WrongMemberType",
                                {{"status", 200}, {"body", R"({"deployment": "no"})"}}},
                      FaultCase{"TenMegabyteBody", {{"huge-body", true}, {"bytes", 10 << 20}}},
                      FaultCase{"RedirectLoop", {{"redirect-loop", true}}},
                      FaultCase{"SeeOtherWithoutLocation", {{"no-location-303", true}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
