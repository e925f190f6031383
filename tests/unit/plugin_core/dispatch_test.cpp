#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "kit/configuration/core_config.hpp"
#include "kit/context/plugin_context.hpp"
#include "kit/core/fake_environment.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/plugin.hpp"

namespace {

using Args = std::vector<std::string>;

// What the fake commands saw, and what their Run returns.
struct Log {
  std::vector<std::string> events;
  Args args;
  bool json = false;
  std::int64_t memory = 0;
  kit::Status result;
};
Log* gLog = nullptr;

class FakeCommand : public qst::CommandBase {
 public:
  FakeCommand(std::string name, std::string shortName)
      : name_(std::move(name)), shortName_(std::move(shortName)) {}

  qst::Metadata Metadata() const override {
    return {.Name = name_,
            .ShortName = shortName_,
            .Description = "Fake " + name_,
            .Usage = "qst " + name_ + " <id>",
            .Flags = {qst::flags::Json(), qst::flags::Memory()}};
  }
  void Setup(kit::terminal::UI& ui, kit::PluginContext& context) override {
    gLog->events.push_back("setup " + name_);
    CommandBase::Setup(ui, context);
  }
  kit::Status Run(const kit::cli::Invocation& invocation) override {
    gLog->events.push_back("run " + name_);
    if (ui_ == nullptr || plugin_ == nullptr) gLog->events.push_back("not set up");
    gLog->args = invocation.Args();
    gLog->json = invocation.Bool("json");
    gLog->memory = invocation.Int("memory");
    return gLog->result;
  }

 private:
  std::string name_;
  std::string shortName_;
};

std::unique_ptr<qst::Command> newAlpha(const qst::CommandDefaults&) {
  return std::make_unique<FakeCommand>("alpha-show", "alpha");
}
std::unique_ptr<qst::Command> newBeta(const qst::CommandDefaults&) {
  return std::make_unique<FakeCommand>("beta", "");
}

constexpr const char* kAlphaHelp =
    "NAME:\n"
    "   alpha-show - Fake alpha-show\n"
    "\n"
    "USAGE:\n"
    "   qst alpha-show <id>\n"
    "\n"
    "OPTIONS:\n"
    "   --json, -j                Results as JSON\n"
    "   --memory value, -m value  Memory size in MB (default: 0)\n"
    "\n";

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override { gLog = &log; }
  void TearDown() override { gLog = nullptr; }

  int run(const Args& args, std::vector<qst::CommandFactory> table = {&newAlpha, &newBeta}) {
    qst::QSTPlugin plugin(env, std::move(table), {.certRoot = "/certs"});
    return plugin.Dispatch(context, *ui, args);
  }

  Log log;
  kit::FakeEnvironment env;
  // Nothing here reads these files: the commands never ask the context.
  std::shared_ptr<kit::configuration::ReadWriter> config =
      std::make_shared<kit::configuration::ReadWriter>(
          std::make_unique<kit::configuration::DiskPersistor>("/nonexistent/.cf/config.json", env),
          std::make_unique<kit::configuration::DiskPersistor>("/nonexistent/config.json", env),
          [](const kit::Error&) {});
  kit::PluginContext context{env, config, "/nonexistent/plugins/quillstone"};
  std::unique_ptr<kit::terminal::UI> ui = kit::terminal::NewUI(env.input, env.output);
};

TEST_F(Dispatch, SetsUpAndRunsOnlyTheSelectedCommand) {
  EXPECT_EQ(run({"alpha", "dep", "--json", "x", "-m", "64"}), 0);
  EXPECT_EQ(log.events, (Args{"setup alpha-show", "run alpha-show"}));
  EXPECT_EQ(log.args, (Args{"dep", "x"}));
  EXPECT_TRUE(log.json);
  EXPECT_EQ(log.memory, 64);
  EXPECT_EQ(env.output.str(), "");
}

TEST_F(Dispatch, UsageErrorIsFollowedByTheCommandHelp) {
  log.result = kit::Fail("Incorrect usage. Command only accepts one argument.");
  EXPECT_EQ(run({"alpha", "a", "b"}), 1);
  EXPECT_EQ(
      env.output.str(),
      std::string("FAILED\nIncorrect usage. Command only accepts one argument.\n\n") + kAlphaHelp);
}

TEST_F(Dispatch, OtherErrorsShowNoHelp) {
  for (const char* message : {"Need a name or id for the instance", "incorrect usage. lower case",
                              "Incorrect usage", ""}) {
    env.output.str("");
    log.result = kit::Fail(message);
    EXPECT_EQ(run({"alpha-show"}), 1) << message;
    EXPECT_EQ(env.output.str(), std::string("FAILED\n") + message + "\n\n");
  }
}

TEST_F(Dispatch, FailureAlreadyReportedPrintsNothingMore) {
  log.result = qst::AlreadyReported();
  EXPECT_EQ(run({"beta", "x"}), 1);
  EXPECT_EQ(log.events, (Args{"setup beta", "run beta"}));
  EXPECT_EQ(env.output.str(), "");
}

TEST_F(Dispatch, RejectedCommandLineRunsNothing) {
  EXPECT_EQ(run({"alpha", "a", "--memory", "x"}), 1);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(env.output.str(),
            std::string("Incorrect Usage: invalid value \"x\" for flag -memory: parse error\n\n") +
                kAlphaHelp);
}

TEST_F(Dispatch, UnknownCommandAndHelp) {
  EXPECT_EQ(run({"SendMetadata", "x"}), 3);
  EXPECT_EQ(env.errors.str(), "No help topic for 'SendMetadata'\n");
  EXPECT_EQ(run({"alpha", "-h"}), 0);
  EXPECT_EQ(env.output.str(), kAlphaHelp);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(Dispatch, GeneralHelpListsTheTableAndTheHelpCommand) {
  EXPECT_EQ(run({}), 0);
  const auto help = env.output.str();
  EXPECT_TRUE(help.starts_with("NAME:\n   Norvale Quillstone Plugin - A new cli application\n"))
      << help;
  EXPECT_NE(help.find("   alpha-show, alpha  qst alpha-show <id>\n"
                      "   beta               qst beta <id>\n"
                      "   help, h            Shows a list of commands or help for one command\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("\n   0.0.0\n"), std::string::npos) << help;
}

// The positional-argument rule of every command, checked before anything
// else: the error text for each count the command refuses.
TEST(ArgumentChecks, EveryCommandRefusesWrongCounts) {
  const std::string one = "Need a name or id for the instance";
  const std::string onlyOne = "Incorrect usage. Command only accepts one argument.";
  const std::string user = "Need a name or id for the instance and a username";
  const struct {
    std::string command;
    std::vector<std::pair<std::size_t, std::string>> refused;
  } cases[] = {
      {"backup-show", {{0, "Incorrect usage. Backup ID is required."}, {2, onlyOne}}},
      {"deployment-backup-now", {{0, one}, {2, one}}},
      {"deployment-backups-list", {{0, one}, {2, one}}},
      {"deployables-groups-show", {{0, "Need a database type"}, {2, "Need a database type"}}},
      {"deployables-show",
       {{1, "The deployables-show command does not take arguments, just flags"}}},
      {"deployment-about", {{0, one}, {2, one}}},
      {"deployment-cacert", {{0, one}}},
      {"deployment-connections", {{0, one}}},
      {"deployment-groups-set",
       {{1, "Need a name or id for the instance and id for group"},
        {3, "Need a name or id for the instance and id for group"}}},
      {"deployment-groups", {{0, one}, {2, one}}},
      {"deployment-tasks-list", {{0, one}, {2, one}}},
      {"deployment-user-create", {{1, user}, {4, user}}},
      {"deployment-user-delete", {{1, user}, {3, user}}},
      {"deployment-user-password", {{1, user}, {4, user}}},
      {"deployment-whitelist-add",
       {{2, "Need a name or id for the instance, an ip address, and a description"},
        {4, "Need a name or id for the instance, an ip address, and a description"}}},
      {"deployment-whitelist-delete",
       {{1, "Need a name or id for the instance and an ip address"},
        {3, "Need a name or id for the instance and an ip address"}}},
      {"deployment-whitelist-list", {{0, one}, {2, one}}},
      {"deployment-configuration",
       {{1,
         "Incorrect usage. This command takes two arguments: instance name or ID and settings "
         "JSON."},
        {3,
         "Incorrect usage. This command takes two arguments: instance name or ID and settings "
         "JSON."}}},
      {"task-show", {{0, "Incorrect usage. Task ID is required."}, {3, onlyOne}}},
  };
  kit::FakeEnvironment env;
  qst::QSTPlugin plugin(env, qst::CommandTable(), {.certRoot = "/certs"});
  for (const auto& c : cases) {
    for (const auto& [count, message] : c.refused) {
      auto commands = plugin.getCommands();
      qst::Command* command = nullptr;
      for (auto& candidate : commands) {
        if (candidate->Metadata().Name == c.command) command = candidate.get();
      }
      ASSERT_NE(command, nullptr) << c.command;
      const auto metadata = command->Metadata();
      auto invocation = kit::cli::Parse(c.command, metadata.Flags, Args(count, "arg"), env);
      ASSERT_TRUE(invocation);
      auto status = command->Run(*invocation);
      ASSERT_FALSE(status) << c.command << " with " << count;
      EXPECT_EQ(status.error().message, message) << c.command << " with " << count;
      EXPECT_EQ(status.error().kind, kit::Error::Kind::Usage) << c.command;
    }
  }
}

}  // namespace
