/*
 * Checks how configuration paths are found from environment variables: a setting with several
 * names reads the first non-empty value and writes every name in order, paths are cleaned and
 * joined as text, the home directory comes from a fixed fallback chain, and the configuration
 * directory switches to the preferred name once anything exists there. Every test builds its own
 * FakeEnvironment, so variables set in one case never reach the next. Only the last test touches
 * the disk, through a TempDir that is removed at scope exit.
 */
#include "kit/configuration/paths.hpp"

#include <gtest/gtest.h>

#include <map>

#include "kit/configuration/env.hpp"
#include "kit/core/fake_environment.hpp"
#include "unit/kit_configuration/temp_dir.hpp"

namespace kit::configuration {
namespace {

using testing_files::TempDir;

// An empty value counts as unset. The third case sets the first name to "" and the answer falls
// through to the second name's "false". With no variable at all, Get returns the empty string
// rather than failing.
TEST(Env, GetTakesTheFirstNonEmptyVariable) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::string expected;
  };
  const Case cases[] = {
      {{}, ""},
      {{{"NORVALECLOUD_TRACE", "true"}, {"STRATOS_TRACE", "false"}}, "true"},
      {{{"NORVALECLOUD_TRACE", ""}, {"STRATOS_TRACE", "false"}}, "false"},
      {{{"STRATOS_TRACE", "/tmp/trace"}}, "/tmp/trace"},
  };
  for (const auto& c : cases) {
    // A fresh environment per case keeps variables from earlier cases out of later lookups.
    FakeEnvironment env;
    for (const auto& [name, value] : c.variables) env.variables[name] = value;
    EXPECT_EQ(EnvTrace.Get(env), c.expected);
  }
}

TEST(Env, SetAssignsEveryNameInOrderAndStopsAtTheFirstFailure) {
  std::vector<std::string> assigned;
  // Set calls the supplied setter once per name, first name first; an empty Status returned from
  // it means success.
  auto ok = EnvColor.Set("false", [&](const std::string& name, std::string_view value) -> Status {
    assigned.push_back(name + "=" + std::string(value));
    return {};
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(assigned,
            (std::vector<std::string>{"NORVALECLOUD_COLOR=false", "STRATOS_COLOR=false"}));

  assigned.clear();
  // The setter fails on its first call. Set must return that failure as it is and never try the
  // second name, which the size-1 check confirms.
  auto failed = EnvColor.Set("true", [&](const std::string& name, std::string_view) -> Status {
    assigned.push_back(name);
    return Fail("cannot set " + name);
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "cannot set NORVALECLOUD_COLOR");
  EXPECT_EQ(assigned.size(), 1u);
}

// CleanPath works on text alone. Repeated slashes and "." are dropped, and ".." cancels the
// element before it. On an absolute path a ".." above the root is discarded ("/a/../../b" gives
// "/b"), but a relative path keeps a leading ".." ("../a/.." gives ".."). Empty input, or input
// that cancels out completely, gives ".".
TEST(Paths, CleanAndJoin) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "."},         {"a//b/./c/", "a/b/c"}, {"/a/../../b", "/b"},
      {"../a/..", ".."}, {"a/b/../..", "."},     {"/", "/"},
  };
  for (const auto& [path, clean] : cases) EXPECT_EQ(CleanPath(path), clean) << path;
  // JoinPath skips empty elements. An all-empty list gives "" rather than the "." that CleanPath
  // returns.
  EXPECT_EQ(JoinPath({"", ".stratos"}), ".stratos");
  EXPECT_EQ(JoinPath({"/home/u/", "", "plugins", "qst"}), "/home/u/plugins/qst");
  EXPECT_EQ(JoinPath({"", ""}), "");
}

// The expected order, as the cases show: the first home variable, then the second, then HOMEDRIVE
// plus HOMEPATH, then HOMEPATH alone, then USERPROFILE, and HOME last. An empty value is skipped,
// and nothing set gives "".
TEST(Paths, HomeDirectoryResolution) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    std::string home;
  };
  const Case cases[] = {
      {"home setting", {{"NORVALECLOUD_HOME", "/n"}, {"STRATOS_HOME", "/s"}, {"HOME", "/h"}}, "/n"},
      {"older home setting", {{"NORVALECLOUD_HOME", ""}, {"STRATOS_HOME", "/s"}}, "/s"},
      {"drive and path", {{"HOMEDRIVE", "C:"}, {"HOMEPATH", "/Users/u"}}, "C:/Users/u"},
      {"only HOMEPATH", {{"HOMEPATH", "/Users/u"}, {"USERPROFILE", "/p"}}, "/Users/u"},
      {"profile", {{"USERPROFILE", "/p"}, {"HOME", "/h"}}, "/p"},
      {"HOME last", {{"HOME", "/h"}}, "/h"},
      {"nothing", {}, ""},
  };
  for (const auto& c : cases) {
    FakeEnvironment env;
    for (const auto& [name, value] : c.variables) env.variables[name] = value;
    EXPECT_EQ(UserHomeDir(env), c.home) << c.name;
  }
}

TEST(Paths, ConfigurationDirectoryPrefersNorvalecloudWhenItExists) {
  TempDir home;
  FakeEnvironment env;
  // The trailing "//" checks that ConfigDir cleans the home path before appending the directory
  // name.
  env.variables["NORVALECLOUD_HOME"] = home.path() + "//";

  // Neither exists: .stratos, unnormalised separators resolved.
  EXPECT_EQ(ConfigDir(env), home / ".stratos");
  std::filesystem::create_directory(home / ".stratos");
  EXPECT_EQ(ConfigFilePath(env), home / ".stratos/config.json");
  // Any existing path counts, even a plain file.
  testing_files::writeFile(home / ".norvalecloud", "");
  // Once the preferred name exists it wins, even though .stratos already exists, and every path
  // derived below follows the chosen directory.
  EXPECT_EQ(ConfigDir(env), home / ".norvalecloud");

  EXPECT_EQ(ConfigFilePath(env), home / ".norvalecloud/config.json");
  EXPECT_EQ(PluginRepoDir(env), home / ".norvalecloud/plugins");
  EXPECT_EQ(PluginDir(env, "quillstone"), home / ".norvalecloud/plugins/quillstone");
  EXPECT_EQ(CFHome(env), home / ".norvalecloud");
  // The .cf tree nests inside the chosen configuration directory rather than beside it.
  EXPECT_EQ(CFConfigDir(env), home / ".norvalecloud/.cf");
  EXPECT_EQ(CFConfigFilePath(env), home / ".norvalecloud/.cf/config.json");
}

}  // namespace
}  // namespace kit::configuration
