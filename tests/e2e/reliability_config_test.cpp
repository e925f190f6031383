// The host configuration files under concurrent runs and under runs killed at
// any moment: they stay whole JSON with every member they had, and no
// temporary file is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "e2e/process.hpp"
#include "e2e/sandbox.hpp"
#include "e2e/sim_fixture.hpp"
#include "unit/kit_configuration/temp_dir.hpp"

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

// No file besides the configuration files.
void ExpectNoStrayFiles(const e2e::Sandbox& sandbox) {
  for (const auto& file : sandbox.Files()) {
    const std::string name = fs::path(file).filename().string();
    if (fs::is_directory(sandbox.Home() / file)) continue;
    EXPECT_TRUE(name == "config.json") << "stray file " << file;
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

// Runs the plug-in in the sandbox as the unprivileged user "nobody" when the
// test runs as the superuser (whom file permissions do not bind), as the
// test's own user otherwise. The program runs from a copy that nobody can
// reach, wherever the build tree lies.
class AsNobody {
 public:
  AsNobody() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quillstone-bin-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    fs::permissions(dir_, fs::perms::all);
    fs::copy_file(e2e::QuillstoneBinary(), dir_ / "quillstone");
    fs::permissions(dir_ / "quillstone", fs::perms(0755));
  }
  ~AsNobody() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Gives the sandbox's home, with everything in it, to nobody.
  static void GiveHome(const e2e::Sandbox& sandbox) {
    if (::geteuid() != 0) return;
    ::chown(sandbox.Home().c_str(), kNobody, kNobody);
    for (const auto& entry : fs::recursive_directory_iterator(sandbox.Home())) {
      ::lchown(entry.path().c_str(), kNobody, kNobody);
    }
  }

  e2e::ProcessResult Run(const e2e::Sandbox& sandbox, const std::vector<std::string>& args) const {
    const fs::path answer = dir_ / "answer.json";
    const int status = testing_files::runUnprivileged([&] {
      e2e::ProcessOptions options;
      options.program = (dir_ / "quillstone").string();
      options.args = args;
      options.env = sandbox.env;
      options.workingDirectory = sandbox.Home().string();
      const auto result = e2e::RunProcess(options);
      std::ofstream(answer) << ordered_json{
          {"out", result.out},
          {"err", result.err},
          {"status",
           result.status}}.dump();
      return 0;
    });
    e2e::ProcessResult result;
    if (status != 0) {
      result.err = "the unprivileged child failed with " + std::to_string(status);
      return result;
    }
    const auto parsed = ordered_json::parse(e2e::ReadFile(answer));
    result.out = parsed["out"];
    result.err = parsed["err"];
    result.status = parsed["status"];
    return result;
  }

  static constexpr uid_t kNobody = 65534;  // as testing_files::runUnprivileged

 private:
  fs::path dir_;
};

// A configuration directory that cannot be written: the file stays byte for
// byte as it was and the failure is reported.
TEST_F(ReliabilityConfig, ReadOnlyDirectoryKeepsTheFile) {
  AsNobody nobody;
  AsNobody::GiveHome(sandbox);
  const auto dir = host.parent_path();
  const std::string original = e2e::ReadFile(host);
  const std::string originalCf = e2e::ReadFile(cf);
  ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
  ASSERT_EQ(::chmod(cf.parent_path().c_str(), 0500), 0);
  const auto run = nobody.Run(sandbox, {"about", "demo-postgres"});
  ::chmod(cf.parent_path().c_str(), 0700);
  ::chmod(dir.c_str(), 0700);
  EXPECT_EQ(e2e::ReadFile(host), original);
  EXPECT_EQ(e2e::ReadFile(cf), originalCf);
  EXPECT_NE((run.out + run.err).find("configuration error: "), std::string::npos)
      << run.out << run.err;
  EXPECT_NE(run.status, 0);
}

// A run as the superuser on someone else's home (sudo keeping HOME) leaves
// every file there, written or created, to the home's owner with the mode it
// had, and the owner's next runs work.
TEST_F(ReliabilityConfig, ARunUnderSudoLeavesTheHomeToItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser";
  AsNobody nobody;
  ::chmod(host.c_str(), 0640);
  AsNobody::GiveHome(sandbox);
  const auto asRoot = sandbox.Run({"about", "demo-postgres"});
  ASSERT_EQ(asRoot.status, 0) << asRoot.out << asRoot.err;
  // Creates the plug-in's directories and the certificate on the way.
  const auto saved = sandbox.Run({"cacert", "demo-postgres", "--save"});
  ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
  EXPECT_NE(ordered_json::parse(e2e::ReadFile(host))["IAMRefreshToken"], "") << "nothing written";
  for (const auto& file : sandbox.Files()) {
    struct stat status {};
    ASSERT_EQ(::lstat((sandbox.Home() / file).c_str(), &status), 0) << file;
    EXPECT_EQ(status.st_uid, AsNobody::kNobody) << file;
    EXPECT_EQ(status.st_gid, AsNobody::kNobody) << file;
  }
  EXPECT_EQ(testing_files::modeOf(host.string()), 0640u);
  EXPECT_EQ(testing_files::modeOf(cf.string()), 0600u);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"about", "demo-postgres"},
        std::vector<std::string>{"cacert", "demo-postgres", "--save"}}) {
    const auto asOwner = nobody.Run(sandbox, args);
    EXPECT_EQ(asOwner.status, 0) << args[0] << ": " << asOwner.out << asOwner.err;
    EXPECT_EQ(asOwner.err, "") << args[0];
  }
}

// Host files that are not regular files, or are too large, and a run with no
// home directory known: configuration errors, at once, reading and creating
// nothing in the working directory.
TEST_F(ReliabilityConfig, HostFilesMustBeRealFilesInAKnownHome) {
  const struct {
    std::string name;
    std::function<void(e2e::Sandbox&, const fs::path& file)> setup;
    std::string cause;  // with "@" for the file's path
  } cases[] = {
      {"fifo",
       [](e2e::Sandbox&, const fs::path& file) {
         fs::remove(file);
         ::mkfifo(file.c_str(), 0600);
       },
       "read @: not a regular file"},
      {"device",
       [](e2e::Sandbox&, const fs::path& file) {
         fs::remove(file);
         fs::create_symlink("/dev/zero", file);
       },
       "read @: not a regular file"},
      {"huge",
       [](e2e::Sandbox&, const fs::path& file) {
         std::ofstream(file, std::ios::binary | std::ios::trunc)
             << "{}" << std::string(16 * 1024 * 1024, ' ');
       },
       "read @: larger than 16 MiB"},
      {"no home",
       [](e2e::Sandbox& box, const fs::path&) {
         box.env.erase("HOME");
         box.env.erase("NORVALECLOUD_HOME");
       },
       "no home directory is known: set HOME or NORVALECLOUD_HOME"},
  };
  for (const auto& c : cases) {
    e2e::SimSandbox box(sim);
    const fs::path file = box.Home() / ".norvalecloud" / "config.json";
    c.setup(box, file);
    const auto before = box.Files();
    e2e::ProcessOptions options;
    options.program = e2e::QuillstoneBinary();
    options.args = {"about", "demo-postgres"};
    options.env = box.env;
    options.workingDirectory = box.Home().string();
    options.timeout = std::chrono::seconds(20);
    const auto run = e2e::RunProcess(options);
    EXPECT_FALSE(run.timedOut) << c.name;
    EXPECT_EQ(run.err, "configuration error: " + e2e::Replace(c.cause, "@", file.string()) + "\n")
        << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(box.Files(), before) << c.name;
  }
}

// A run that finds the configuration locked by another waits for it, says so
// on standard error once the wait passes two seconds, and then goes on.
TEST_F(ReliabilityConfig, ARunWaitsForAnotherThatHoldsTheLock) {
  const auto dir = host.parent_path();
  const int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto release = std::async(std::launch::async, [held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    ::close(held);
  });
  const auto run = sandbox.Run({"about", "demo-postgres"});
  release.get();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "Waiting for another run to finish updating " + dir.string() + " ...\n");
}

}  // namespace
