/*
 * Tests of the plugin entry points `kit::Start` and `StartWithArgs`, and of `ExitStatus`. Each
 * test gets a fresh temporary HOME inside a `FakeEnvironment`, so file effects can be checked
 * there. `RecordingPlugin` records each run's arguments and each reported error, and its `Run`
 * always fails. The tests cover three things: a metadata request writes a JSON document instead of
 * running, a command run passes its arguments through, and a broken configuration file stops the
 * program with status 2 before `Run`. The last test maps each `Error::Shown` value to its exit
 * status.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "kit/core/fake_environment.hpp"
#include "kit/plugin/plugin.hpp"

namespace {

namespace fs = std::filesystem;

class RecordingPlugin : public kit::Plugin {
 public:
  std::vector<std::vector<std::string>> runs;
  kit::PluginMetadata GetMetadata() override {
    // The metadata test expects SDKVersion 0.2.0 rather than 7.7.7, so the written document does
    // not take its SDK version from this field.
    return {.Name = "quillstone", .SDKVersion = {7, 7, 7}};
  }
  kit::Status Run(kit::PluginContext&, const std::vector<std::string>& args) override {
    runs.push_back(args);
    // The run always fails, which is why the command-run tests expect status 1.
    return kit::Fail("failed");
  }
  // Only the configuration test reads this, to check that `Start` reported exactly one
  // Configuration error before any run.
  void ReportFailure(const kit::Error& error) override { reported.push_back(error); }
  std::vector<kit::Error> reported;
};

class Start : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` replaces the trailing XXXXXX in place, so `pattern` then holds the new directory's
    // name; each test therefore sees only its own files.
    char pattern[] = "/tmp/kit_plugin_start_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home = pattern;
    env.variables["HOME"] = home.string();
  }
  void TearDown() override { fs::remove_all(home); }

  fs::path home;
  kit::FakeEnvironment env;
  RecordingPlugin plugin;
};

TEST_F(Start, MetadataRequestWritesOneDocumentAndTouchesNoFile) {
  // argv[0] is the program path and is dropped; with argc 2, the single argument "SendMetadata"
  // selects the metadata answer.
  const char* argv[] = {"/path/to/quillstone", "SendMetadata"};
  EXPECT_EQ(kit::Start(plugin, env, 2, argv), 0);
  EXPECT_EQ(env.output.str(),
            R"({"Name":"quillstone","Aliases":null,"Version":{"Major":0,"Minor":0,"Build":0},)"
            R"("MinCliVersion":{"Major":0,"Minor":0,"Build":0},"Namespaces":null,)"
            R"("Commands":null,"SDKVersion":{"Major":0,"Minor":2,"Build":0}})");
  EXPECT_EQ(env.errors.str(), "");
  EXPECT_TRUE(plugin.runs.empty());
  EXPECT_TRUE(fs::is_empty(home));
}

TEST_F(Start, CommandRunGetsTheArgumentsUnchangedAndItsStatus) {
  const char* argv[] = {"quillstone", "about", "SendMetadata", "--json"};
  // "SendMetadata" in second place does not select metadata; all three arguments after argv[0]
  // reach `Run` unchanged, and the failing run gives status 1.
  EXPECT_EQ(kit::Start(plugin, env, 4, argv), 1);
  ASSERT_EQ(plugin.runs.size(), 1u);
  EXPECT_EQ(plugin.runs[0], (std::vector<std::string>{"about", "SendMetadata", "--json"}));
  // The host configuration was loaded, so a missing file was created.
  EXPECT_TRUE(fs::exists(home / ".stratos" / "config.json"));
}

TEST_F(Start, EmptyArgumentListIsACommandRun) {
  // With no arguments at all there is no metadata request, so `Run` is called with an empty list.
  EXPECT_EQ(kit::StartWithArgs(plugin, env, {}), 1);
  EXPECT_EQ(plugin.runs.size(), 1u);
}

TEST_F(Start, ConfigurationErrorEndsWithStatusTwoBeforeTheRun) {
  fs::create_directories(home / ".norvalecloud");
  // The file holds text that is not valid JSON, so loading the configuration fails.
  std::ofstream(home / ".norvalecloud" / "config.json") << "{not json";
  EXPECT_EQ(kit::StartWithArgs(plugin, env, {"about", "x"}), 2);
  ASSERT_EQ(plugin.reported.size(), 1u);
  EXPECT_EQ(plugin.reported[0].shown, kit::Error::Shown::Configuration);
  EXPECT_EQ(env.output.str(), "");
  EXPECT_TRUE(plugin.runs.empty());
}

TEST(ExitStatus, EachWayOfShowingAFailureEndsTheRunWithItsStatus) {
  using Shown = kit::Error::Shown;
  const struct {
    Shown shown;
    int status;
  } cases[] = {
      {Shown::Failed, 1},      {Shown::Usage, 1},
      {Shown::Printed, 1},     {Shown::PrintedThenFailed, 1},
      {Shown::Rejected, 1},    {Shown::Configuration, 2},
      {Shown::Interrupted, 2}, {Shown::UnknownCommand, 3},
  };
  EXPECT_EQ(kit::ExitStatus(kit::Status{}), 0);
  for (const auto& c : cases) {
    // The enum's number is streamed so a failing case can be told apart from the others.
    EXPECT_EQ(kit::ExitStatus(kit::Fail(kit::Error("x"), c.shown)), c.status)
        << static_cast<int>(c.shown);
  }
}

}  // namespace
