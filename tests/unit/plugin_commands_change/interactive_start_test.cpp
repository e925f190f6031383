/*
 * Tests the parts that start an external database client. LookPath searches a colon-separated
 * path, WriteCert places a decoded certificate under a root directory, MergeEnvironment combines
 * inherited and added variables, and StartCommand ties the three together. TempDir gives each test
 * a scratch directory that is deleted with its contents when the test ends. The StartCommand tests
 * run against a FakeEnvironment that records each started process's path, argv and environment.
 * Its processStatus and processSignal fields decide how that process ends.
 */
#include "plugin/commands/interactive_start.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "kit/core/fake_environment.hpp"
#include "kit/encoding/base64.hpp"

namespace {

namespace commands = qst::commands;
namespace fs = std::filesystem;

// Owns one unique scratch directory. mkdtemp replaces the trailing XXXXXX in place, which is why
// it is given the string's own mutable buffer.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qst-start-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  // remove_all deletes the whole tree, so files and links the tests create need no cleanup of
  // their own.
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads in binary so the comparison sees the bytes exactly as they were written.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Permissions are set after the text is written, so a file made read-only here still received its
// content first.
void writeFile(const fs::path& path, const std::string& text, fs::perms perms) {
  std::ofstream(path) << text;
  fs::permissions(path, perms);
}

const std::string kCert = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";

// The search path mixes a relative entry, an empty entry, a directory named like the program, a
// non-executable file and a trailing slash. Only the executable file in b is accepted. An empty
// name, or an empty search path, finds nothing.
TEST(LookPath, FindsTheFirstExecutableOnTheSearchPath) {
  TempDir dir;
  fs::create_directories(dir.path() / "a");
  fs::create_directories(dir.path() / "b");
  writeFile(dir.path() / "a" / "psql", "", fs::perms::owner_read);  // not executable
  writeFile(dir.path() / "b" / "psql", "", fs::perms::owner_all);
  fs::create_directories(dir.path() / "c" / "psql");  // a directory is no program
  const std::string path = "relative:" + (dir.path() / "c").string() +
                           "::" + (dir.path() / "a").string() + ":" + (dir.path() / "b").string() +
                           "/";
  EXPECT_EQ(commands::LookPath("psql", path).value(), (dir.path() / "b" / "psql").string());

  auto missing = commands::LookPath("redis-cli", path);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, R"(exec: "redis-cli": executable file not found in $PATH)");
  EXPECT_FALSE(commands::LookPath("", path));
  EXPECT_FALSE(commands::LookPath("psql", ""));
}

// A name that contains a directory is checked directly and the search path is not used, whether it
// is empty or not. A missing file puts the stat failure inside the message.
TEST(LookPath, TakesANameWithADirectoryAsItIs) {
  TempDir dir;
  writeFile(dir.path() / "client", "", fs::perms::owner_all);
  const std::string client = (dir.path() / "client").string();
  EXPECT_EQ(commands::LookPath(client, "").value(), client);
  auto missing = commands::LookPath(client + "-x", "/usr/bin");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message,
            "exec: \"" + client + "-x\": stat " + client + "-x: no such file or directory");
}

// The name climbs out of the root with .., yet the file lands directly in the root under its last
// component. The root's missing parent directories are created, and the file is left readable and
// writable by its owner only.
TEST(WriteCert, WritesOnceInsideTheRootWithOwnerOnlyMode) {
  kit::FakeEnvironment env;
  TempDir dir;
  const std::string root = (dir.path() / "certs" / "nested").string();
  ASSERT_TRUE(
      commands::WriteCert(env, root, "../../escape/cert-1", kit::encoding::Base64Encode(kCert)));
  const fs::path file = fs::path(root) / "cert-1";
  EXPECT_EQ(readFile(file), kCert);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(dir.path() / "escape"));

  // An existing file is never replaced.
  ASSERT_TRUE(commands::WriteCert(env, root, "cert-1", kit::encoding::Base64Encode("other")));
  EXPECT_EQ(readFile(file), kCert);
}

// A dangling link that already bears the certificate's name counts as an existing file. WriteCert
// succeeds, creates no target and leaves the link in place.
TEST(WriteCert, NeverFollowsASymbolicLink) {
  kit::FakeEnvironment env;
  TempDir dir;
  const fs::path target = dir.path() / "target";
  fs::create_symlink(target, dir.path() / "cert-1");  // dangling
  ASSERT_TRUE(
      commands::WriteCert(env, dir.path().string(), "cert-1", kit::encoding::Base64Encode(kCert)));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "cert-1"));
}

// Names that are empty, are dot or dot-dot, end in a slash or end in dot-dot are refused. Bad
// base64 is reported at the byte where decoding fails. In every case the root stays empty.
TEST(WriteCert, RefusesBadNamesAndBadBase64) {
  kit::FakeEnvironment env;
  TempDir dir;
  const std::string root = dir.path().string();
  for (const char* name : {"", ".", "..", "a/", "x/.."}) {
    auto written = commands::WriteCert(env, root, name, "YQ==");
    ASSERT_FALSE(written) << name;
    EXPECT_EQ(written.error().message, std::string("Invalid certificate name \"") + name + "\"");
  }
  auto bad = commands::WriteCert(env, root, "c", "not base64!");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "illegal base64 data at input byte 8");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Inherited entries that are not replaced keep their order, and the added entries follow in name
// order. An inherited entry without '=' is matched by its whole text. Added names that are empty
// or contain '=' are dropped, and an empty value still gives "EMPTY=".
TEST(MergeEnvironment, AddedEntriesReplaceInheritedOnes) {
  EXPECT_EQ(
      commands::MergeEnvironment(
          {"PATH=/bin", "PGPASSWORD=old", "HOME=/h", "NOVALUE"},
          {{"PGPASSWORD", "new"}, {"NOVALUE", "v"}, {"A=B", "x"}, {"", "y"}, {"EMPTY", ""}}),
      (std::vector<std::string>{"PATH=/bin", "HOME=/h", "EMPTY=", "NOVALUE=v", "PGPASSWORD=new"}));
}

// The client is an empty executable file in the scratch bin directory, which is the only PATH
// entry. The connection carries two argument lists and two added variables, one of which overrides
// an inherited variable.
class StartCommand : public ::testing::Test {
 public:
  void SetUp() override {
    fs::create_directories(dir.path() / "bin");
    writeFile(dir.path() / "bin" / "psql", "", fs::perms::owner_all);
    env.variables["PATH"] = (dir.path() / "bin").string();
    env.variables["PGPASSWORD"] = "inherited";
    cli.Bin = "psql";
    cli.Arguments = {{"host=h port=5432", "-v"}, {"unused"}};
    cli.Environment = {{"PGPASSWORD", "secret"}, {"PGSSLROOTCERT", "/r/cert"}};
  }

  TempDir dir;
  kit::FakeEnvironment env;
  qst::models::CLIConnection cli;
};

// Only the first argument list is used. After the deployment name, "x" is not passed, and
// everything after the first "--" is passed, including a later "--". argv[0] is the resolved
// program path. The child's environment is the fake's variables with the overridden entry replaced
// and the certificate variable added. The certificate itself is written under root.
TEST_F(StartCommand, RunsTheFirstArgumentListAndWhatFollowsTheDoubleDash) {
  cli.Certificate = qst::models::Certificate{"cert-1", kit::encoding::Base64Encode(kCert)};
  const std::string root = (dir.path() / "certs").string();
  ASSERT_TRUE(commands::StartCommand(env, cli, {"dep", "x", "--", "-c", "select 1", "--"}, root));
  ASSERT_EQ(env.processes.size(), 1u);
  const auto& started = env.processes[0];
  const std::string program = (dir.path() / "bin" / "psql").string();
  EXPECT_EQ(started.path, program);
  EXPECT_EQ(started.argv,
            (std::vector<std::string>{program, "host=h port=5432", "-v", "-c", "select 1", "--"}));
  EXPECT_EQ(started.env, (std::vector<std::string>{"PATH=" + env.variables["PATH"],
                                                   "PGPASSWORD=secret", "PGSSLROOTCERT=/r/cert"}));
  EXPECT_EQ(readFile(dir.path() / "certs" / "cert-1"), kCert);
}

// With no "--" the extra "-c" is not passed, so argv holds only the program path and the two
// entries of the first list.
TEST_F(StartCommand, WithoutDoubleDashPassesNoExtraArguments) {
  ASSERT_TRUE(commands::StartCommand(env, cli, {"dep", "-c"}, ""));
  ASSERT_EQ(env.processes.size(), 1u);
  EXPECT_EQ(env.processes[0].argv.size(), 3u);
}

// Each case calls SetUp again and clears the fake's process state, because SetUp overwrites its
// own fields but sets none of these. Without the clearing, one case's change would leak into the
// next.
TEST_F(StartCommand, FailuresNameTheirCause) {
  struct Case {
    std::function<void(StartCommand&)> change;
    std::string message;
  };
  const std::string root = (dir.path() / "certs").string();
  std::vector<Case> cases = {
      {[](StartCommand& t) { t.env.processStatus = 3; }, "exit status 3"},
      {[](StartCommand& t) { t.env.processSignal = SIGTERM; }, "signal: terminated"},
      {[](StartCommand& t) { t.cli.Bin = "pgcli"; },
       R"(Could not find pgcli on path - Reason: exec: "pgcli": executable file not found in $PATH)"},
      {[](StartCommand& t) { t.cli.Arguments = {}; },
       "The connection's command-line section has no argument list to start psql with"},
      {[](StartCommand& t) {
         // A certificate named ".." is refused by WriteCert, and StartCommand wraps that reason in
         // its own message.
         t.cli.Certificate = qst::models::Certificate{"..", "YQ=="};
       },
       R"(Could not write certificate .. - Reason: Invalid certificate name "..")"},
      {[](StartCommand& t) {
         t.cli.Certificate = qst::models::Certificate{"c", "YQ="};
       },
       "Could not write certificate c - Reason: illegal base64 data at input byte 0"},
  };
  for (auto& c : cases) {
    SetUp();
    cli.Certificate.reset();
    env.processStatus = 0;
    env.processSignal = 0;
    env.processes.clear();
    c.change(*this);
    auto started = commands::StartCommand(env, cli, {"dep"}, root);
    ASSERT_FALSE(started) << c.message;
    EXPECT_EQ(started.error().message, c.message);
    // Only a client that ran and failed was started.
    const bool ran = c.message == "exit status 3" || c.message == "signal: terminated";
    EXPECT_EQ(env.processes.size(), ran ? 1u : 0u) << c.message;
  }
}

}  // namespace
