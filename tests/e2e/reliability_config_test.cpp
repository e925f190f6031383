// The host configuration files under concurrent runs and under runs killed at
// any moment: they stay whole JSON with every member they had, and no
// temporary file is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/process.hpp"
#include "e2e/sandbox.hpp"
#include "e2e/sim_fixture.hpp"

namespace {

using ordered_json =
    nlohmann::json;  // members compare regardless of order (files keep keys sorted)
namespace fs = std::filesystem;

const std::set<std::string> kTokenMembers = {"IAMToken", "IAMRefreshToken", "AccessToken",
                                             "RefreshToken"};

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Adds members the plug-in knows nothing about, which every write must keep.
ordered_json PlantMembers(const fs::path& path) {
  auto config = ordered_json::parse(e2e::ReadFile(path));
  config["QstUnknownMember"] = {{"nested", {1, 2.5, "three", nullptr}}, {"flag", true}};
  config["HTTPTimeout"] = 30;
  WriteFile(path, config.dump(2));
  return config;
}

// Checks that the file parses and holds every member of `before` unchanged
// (token members only present); returns the parsed file.
ordered_json ExpectWhole(const fs::path& path, const ordered_json& before) {
  const std::string text = e2e::ReadFile(path);
  EXPECT_TRUE(ordered_json::accept(text)) << path << " is not JSON:\n" << text;
  if (!ordered_json::accept(text)) return ordered_json::object();
  auto after = ordered_json::parse(text);
  for (const auto& [key, value] : before.items()) {
    if (kTokenMembers.count(key)) {
      EXPECT_TRUE(after.contains(key) && after[key].is_string() &&
                  !after[key].get<std::string>().empty())
          << key << " lost in " << path;
    } else {
      EXPECT_EQ(after.value(key, ordered_json()), value) << key << " changed in " << path;
    }
  }
  return after;
}

// No file besides the configuration files and their lock files.
void ExpectNoStrayFiles(const e2e::Sandbox& sandbox) {
  for (const auto& file : sandbox.Files()) {
    const std::string name = fs::path(file).filename().string();
    if (fs::is_directory(sandbox.Home() / file)) continue;
    EXPECT_TRUE(name == "config.json" || name == "config.json.lock") << "stray file " << file;
  }
}

class ReliabilityConfig : public ::testing::Test {
 protected:
  e2e::Sim sim;
  e2e::SimSandbox sandbox{sim};
  fs::path host = sandbox.Home() / ".norvalecloud" / "config.json";
  fs::path cf = sandbox.Home() / ".norvalecloud" / ".cf" / "config.json";
};

// Checks that a stored access token and refresh token were issued together, in
// one refresh answer of the simulator ("iam" or "cf" `kind`).
void ExpectIssuedTogether(const e2e::Sim& sim, const std::string& kind, std::string access,
                          const std::string& refresh) {
  for (const std::string prefix : {"Bearer ", "bearer "}) {
    if (access.rfind(prefix, 0) == 0) access.erase(0, prefix.size());
  }
  const auto answer = sim.Get("/_sim/issued");
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto issued = ordered_json::parse(answer.body);
  for (const auto& pair : issued["pairs"]) {
    if (pair["kind"] == kind && pair["refresh_token"] == refresh) {
      EXPECT_EQ(pair["access_token"], access)
          << kind << ": the stored tokens come from two answers";
      return;
    }
  }
  ADD_FAILURE() << kind << ": the stored refresh token " << refresh << " was never issued";
}

// Every run refreshes both tokens; refresh tokens are good for one use only,
// so a run that lost an update would fail or leave a spent pair behind.
TEST_F(ReliabilityConfig, TwentyRunsAtOnceAllSucceedAndLoseNothing) {
  const auto hostBefore = PlantMembers(host);
  const auto cfBefore = PlantMembers(cf);
  constexpr int kRuns = 20;
  std::vector<std::future<e2e::ProcessResult>> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(std::async(std::launch::async, [&] {
      return sandbox.Run({"about", "demo-postgres"});
    }));
  }
  std::string firstOut;
  for (auto& run : runs) {
    const auto result = run.get();
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    if (firstOut.empty()) firstOut = result.out;
    EXPECT_EQ(result.out, firstOut);
  }
  const auto hostAfter = ExpectWhole(host, hostBefore);
  const auto cfAfter = ExpectWhole(cf, cfBefore);
  EXPECT_NE(hostAfter.value("IAMRefreshToken", ""), hostBefore["IAMRefreshToken"]);
  EXPECT_NE(cfAfter.value("RefreshToken", ""), cfBefore["RefreshToken"]);
  ExpectIssuedTogether(sim, "iam", hostAfter.value("IAMToken", ""),
                       hostAfter.value("IAMRefreshToken", ""));
  ExpectIssuedTogether(sim, "cf", cfAfter.value("AccessToken", ""),
                       cfAfter.value("RefreshToken", ""));
  ExpectNoStrayFiles(sandbox);
  // The stored pair works: one more run, which spends the stored refresh
  // tokens, succeeds with the same output.
  const auto again = sandbox.Run({"about", "demo-postgres"});
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(again.out, firstOut);
}

// Runs killed (SIGKILL) at random moments, many of them in the middle of
// their token write-backs: the files are never truncated, empty or half
// written, and no temporary file outlives the next run.
TEST_F(ReliabilityConfig, RunsKilledAtRandomPointsNeverBreakTheFiles) {
  const auto hostBefore = PlantMembers(host);
  const auto cfBefore = PlantMembers(cf);
  // How long a whole run takes here, so the kills land inside runs.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(sandbox.Run({"about", "demo-postgres"}).status, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<long> at(1, std::max<long>(2, whole.count()));
  int killed = 0;
  for (int i = 0; i < 40; ++i) {
    e2e::ProcessOptions options;
    options.program = e2e::QuillstoneBinary();
    options.args = {"about", "demo-postgres"};
    options.env = sandbox.env;
    options.workingDirectory = sandbox.Home().string();
    options.timeout = std::chrono::milliseconds(at(random));
    const auto result = e2e::RunProcess(options);
    if (result.timedOut) ++killed;
    ExpectWhole(host, hostBefore);
    ExpectWhole(cf, cfBefore);
    if (HasFailure()) break;
  }
  // A run killed after the service rotated a refresh token but before the
  // write-back leaves a spent refresh token stored; put back the reusable
  // seeds so the next run writes its tokens.
  for (const auto& [path, member, seed] : {std::tuple{host, "IAMRefreshToken", "iam_refresh"},
                                           std::tuple{cf, "RefreshToken", "cf_refresh"}}) {
    auto config = ordered_json::parse(e2e::ReadFile(path));
    config[member] = sim.World()["tokens"][seed];
    WriteFile(path, config.dump(2));
  }
  // A killed run leaves files that the next run reads and updates, and that
  // write-back clears away what a writer killed mid-write left behind.
  const auto after = sandbox.Run({"about", "demo-postgres"});
  EXPECT_EQ(after.status, 0) << after.out << after.err;
  ExpectWhole(host, hostBefore);
  ExpectWhole(cf, cfBefore);
  ExpectNoStrayFiles(sandbox);
  RecordProperty("killed", killed);
  EXPECT_GT(killed, 0) << "no run was killed";
}

// A traced run refreshes both tokens without tracing those exchanges: no
// token request and no token of the stored or the new pair in its output,
// while the service requests are traced.
TEST_F(ReliabilityConfig, TokenRefreshExchangesAreNeverTraced) {
  const auto hostBefore = ordered_json::parse(e2e::ReadFile(host));
  const auto cfBefore = ordered_json::parse(e2e::ReadFile(cf));
  sandbox.env["NORVALECLOUD_TRACE"] = "true";
  const auto run = sandbox.Run({"about", "demo-postgres"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string traced = run.out + run.err;
  ASSERT_NE(traced.find("REQUEST:"), std::string::npos) << traced;
  EXPECT_EQ(traced.find("/identity/token"), std::string::npos) << traced;
  EXPECT_EQ(traced.find("/oauth/token"), std::string::npos) << traced;
  EXPECT_EQ(traced.find("refresh_token"), std::string::npos) << traced;
  const auto hostAfter = ordered_json::parse(e2e::ReadFile(host));
  const auto cfAfter = ordered_json::parse(e2e::ReadFile(cf));
  EXPECT_NE(hostAfter["IAMRefreshToken"], hostBefore["IAMRefreshToken"]) << "no refresh happened";
  for (const auto& [config, member] :
       {std::pair{&hostBefore, "IAMRefreshToken"}, std::pair{&hostAfter, "IAMRefreshToken"},
        std::pair{&cfBefore, "RefreshToken"}, std::pair{&cfAfter, "RefreshToken"}}) {
    const std::string token = (*config)[member].get<std::string>();
    EXPECT_EQ(traced.find(token), std::string::npos) << member << " traced";
  }
  // The bearer tokens: their signature part never appears.
  for (const auto& [config, member] :
       {std::pair{&hostAfter, "IAMToken"}, std::pair{&cfAfter, "AccessToken"}}) {
    const std::string token = (*config)[member].get<std::string>();
    const std::string signature = token.substr(token.find_last_of('.') + 1);
    EXPECT_EQ(traced.find(signature), std::string::npos) << member << " traced";
  }
}

// A configuration directory that cannot be written: the file stays byte for
// byte as it was and the failure is reported.
TEST_F(ReliabilityConfig, ReadOnlyDirectoryKeepsTheFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "directory permissions do not bind the superuser";
  const auto dir = host.parent_path();
  const std::string original = e2e::ReadFile(host);
  const std::string originalCf = e2e::ReadFile(cf);
  ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
  ASSERT_EQ(::chmod(cf.parent_path().c_str(), 0500), 0);
  const auto run = sandbox.Run({"about", "demo-postgres"});
  ::chmod(cf.parent_path().c_str(), 0700);
  ::chmod(dir.c_str(), 0700);
  EXPECT_EQ(e2e::ReadFile(host), original);
  EXPECT_EQ(e2e::ReadFile(cf), originalCf);
  EXPECT_NE((run.out + run.err).find("configuration error: "), std::string::npos)
      << run.out << run.err;
  EXPECT_NE(run.status, 0);
}

}  // namespace
