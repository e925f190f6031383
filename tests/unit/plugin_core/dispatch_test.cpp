/*
 * Drives the plugin's Dispatch end to end with fake commands that record what they receive into a
 * global Log, then checks the exit status and exactly what reaches standard output and standard
 * error. Each run builds a fresh QSTPlugin around a small command table, a fake environment whose
 * streams are string buffers, and a plugin context whose config files are never read. Separate
 * tests check the wait-timeout variable parser on its own. They also check that every real command
 * in CommandTable rejects wrong positional counts with a usage error before it makes any
 * transport.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>

#include "kit/configuration/core_config.hpp"
#include "kit/context/plugin_context.hpp"
#include "kit/core/fake_environment.hpp"
#include "kit/rest/fake_transport.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command_context.hpp"
#include "plugin/core/failure.hpp"
#include "plugin/core/plugin.hpp"
#include "plugin/core/wait_timeout.hpp"

namespace {

using Args = std::vector<std::string>;

// What the fake commands saw, and what their Run returns.
struct Log {
  // Every run that reaches a command body appends one entry here, so an empty list proves no
  // command ran.
  std::vector<std::string> events;
  // Only positional arguments land here; the parser takes flags out wherever they appear on the
  // command line.
  Args args;
  bool json = false;
  // Read with Int("memory"), so a run given -m 64 records 64.
  std::int64_t memory = 0;
  // A message the command writes through its UI, when not empty.
  std::string say;
  // Left default-constructed, it is what tests that never set it return, and those runs expect
  // exit status 0.
  kit::Status result;
};
// The command lambdas capture only their name, so they reach the current test's Log through this
// pointer, which is set between SetUp and TearDown.
Log* gLog = nullptr;

// A row whose run records what it was given in gLog.
qst::Command fakeCommand(std::string name, std::string shortName,
                         std::vector<kit::cli::Flag> flags = {qst::flags::Json(),
                                                              qst::flags::Memory()}) {
  // Description and Usage feed the generated help: kAlphaHelp shows Description after the name and
  // Usage under USAGE, and the general help lists Usage beside each name.
  qst::Metadata metadata{.Name = name,
                         .ShortName = std::move(shortName),
                         .Description = "Fake " + name,
                         .Usage = "qst " + name + " <id>",
                         .Flags = std::move(flags)};
  // The lambda records its name, the positionals and the json and memory flags, optionally writes
  // say, then returns whatever result the test set.
  auto run = [name](qst::CommandContext& context,
                    const kit::cli::Invocation& invocation) -> kit::Status {
    gLog->events.push_back("run " + name);
    gLog->args = invocation.Args();
    gLog->json = invocation.Bool("json");
    gLog->memory = invocation.Int("memory");
    // Writing through context.ui shows where command output goes; in a JSON run this text ends up
    // on standard error.
    if (!gLog->say.empty()) context.ui.Say(gLog->say);
    return gLog->result;
  };
  return {.metadata = std::move(metadata), .run = std::move(run)};
}

// Its ShortName gives the alias alpha, which is why tests select this row with either alpha or
// alpha-show.
qst::Command alpha() {
  return fakeCommand("alpha-show", "alpha");
}
// An empty ShortName gives no alias, so the general help lists beta alone.
qst::Command beta() {
  return fakeCommand("beta", "");
}
// A command that waits for a task unless told not to.
qst::Command waiter() {
  return fakeCommand("waiter", "", {qst::flags::Json(), qst::flags::Nowait()});
}

// Help appended after a usage error and after a parser rejection. Flag columns are padded to the
// widest flag, and --memory shows its default of 0.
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
  // gLog must be set before any run, because the command lambdas dereference it without checking.
  void SetUp() override { gLog = &log; }
  void TearDown() override { gLog = nullptr; }

  // A new plugin is built per call, but env's output buffers are shared across calls, so tests
  // that run twice reset env.output or env.errors first. The Status that Dispatch returns becomes
  // an exit code through kit::ExitStatus.
  int run(const Args& args, std::vector<qst::Command> table = {alpha(), beta()}) {
    qst::QSTPlugin plugin(env, std::move(table));
    return kit::ExitStatus(plugin.Dispatch(context, *ui, args));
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
  // Normal text goes to env.output and error text to env.errors, the two buffers each test
  // inspects.
  std::unique_ptr<kit::terminal::UI> ui = kit::terminal::NewUI(env.input, env.output, &env.errors);
};

// Flags mixed among the positionals are pulled out: dep and x stay as arguments in order, -m 64
// sets memory, and a successful plain run prints nothing of its own.
TEST_F(Dispatch, RunsOnlyTheSelectedCommand) {
  EXPECT_EQ(run({"alpha", "dep", "--json", "x", "-m", "64"}), 0);
  EXPECT_EQ(log.events, (Args{"run alpha-show"}));
  EXPECT_EQ(log.args, (Args{"dep", "x"}));
  EXPECT_TRUE(log.json);
  EXPECT_EQ(log.memory, 64);
  EXPECT_EQ(env.output.str(), "");
}

// An error made by UsageError is followed by the command help after the FAILED block.
TEST_F(Dispatch, UsageErrorIsFollowedByTheCommandHelp) {
  log.result = qst::UsageError("Incorrect usage. Command only accepts one argument.");
  EXPECT_EQ(run({"alpha", "a", "b"}), 1);
  EXPECT_EQ(
      env.output.str(),
      std::string("FAILED\nIncorrect usage. Command only accepts one argument.\n\n") + kAlphaHelp);
}

// Messages that only look like usage errors, even one starting with Incorrect usage, get just
// FAILED, the message and a blank line. An empty message gives FAILED and two newlines.
TEST_F(Dispatch, OtherErrorsShowNoHelp) {
  for (const char* message : {"Need a name or id for the instance", "incorrect usage. lower case",
                              "Incorrect usage", ""}) {
    env.output.str("");
    log.result = kit::Fail(message);
    EXPECT_EQ(run({"alpha-show"}), 1) << message;
    EXPECT_EQ(env.output.str(), std::string("FAILED\n") + message + "\n\n");
  }
}

// With --json or -j, standard output is kept for the JSON document. The command's own UI text, the
// failure and the help all go to standard error, in the order they were written.
TEST_F(Dispatch, AJsonRunThatFailsWritesNothingToStandardOutput) {
  log.say = "progress";
  log.result = qst::UsageError("Incorrect usage. Command only accepts one argument.");
  EXPECT_EQ(run({"alpha", "a", "b", "-j"}), 1);
  EXPECT_EQ(env.output.str(), "");
  EXPECT_EQ(
      env.errors.str(),
      std::string("progress\nFAILED\nIncorrect usage. Command only accepts one argument.\n\n") +
          kAlphaHelp);
  // A rejected command line of a JSON run, too.
  env.errors.str("");
  // Here the parser rejects x for --memory, so the command never runs; only part of the rejection
  // text is checked.
  EXPECT_EQ(run({"alpha", "a", "--json", "--memory", "x"}), 1);
  EXPECT_EQ(env.output.str(), "");
  EXPECT_NE(env.errors.str().find("Incorrect Usage: invalid value"), std::string::npos);
}

// An Http error with status 401 adds a hint on standard output to log in again, while an error's
// note goes to standard error after the failure.
TEST_F(Dispatch, FailuresSayWhatToDoNext) {
  kit::Error refused("Error response from server. Status code: 401; message: expired",
                     kit::Error::Kind::Http, 401);
  kit::Error withNote("Task failed somehow");
  withNote.note = "Follow it with: x";
  const struct {
    kit::Error error;
    std::string out;
    std::string err;
  } cases[] = {
      {refused,
       "FAILED\nError response from server. Status code: 401; message: expired\n"
       "Log in again with 'norvalecloud login'.\n\n",
       ""},
      // Only a refused token: other answers, or a 401 that is not an answer.
      {kit::Error("Error response from server. Status code: 403; message: no",
                  kit::Error::Kind::Http, 403),
       "FAILED\nError response from server. Status code: 403; message: no\n\n", ""},
      {kit::Error("401", kit::Error::Kind::Generic, 401), "FAILED\n401\n\n", ""},
      {withNote, "FAILED\nTask failed somehow\n\n", "Follow it with: x\n"},
  };
  for (const auto& c : cases) {
    env.output.str("");
    env.errors.str("");
    log.result = kit::Fail(c.error);
    EXPECT_EQ(run({"alpha", "x"}), 1);
    EXPECT_EQ(env.output.str(), c.out);
    EXPECT_EQ(env.errors.str(), c.err);
  }
}

// QST_WAIT_TIMEOUT is checked only for a command that has the Nowait flag and only when the run
// will wait. An invalid value then stops the run before the command body is called.
TEST_F(Dispatch, ABadWaitBoundIsRefusedBeforeTheCommandRuns) {
  const std::string refused =
      "FAILED\nInvalid QST_WAIT_TIMEOUT \"abc\": give a whole number of seconds above 0, or "
      "leave it empty for no limit\n\n";
  env.variables["QST_WAIT_TIMEOUT"] = "abc";
  EXPECT_EQ(run({"waiter", "x"}, {waiter()}), 1);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(env.output.str(), refused);
  // Runs that do not wait do not need it.
  for (const Args& args : {Args{"waiter", "x", "-n"}, Args{"waiter", "x", "--json"}}) {
    env.output.str("");
    env.errors.str("");
    log.events.clear();
    // Both -n and --json skip waiting, so the bad value is never read, and the command runs and
    // succeeds.
    EXPECT_EQ(run(args, {waiter()}), 0) << args.back();
    EXPECT_EQ(log.events, (Args{"run waiter"}));
  }
  // alpha has no Nowait flag, so the same bad value does not stop it.
  EXPECT_EQ(run({"alpha", "x"}), 0);
}

// Unset or empty means no bound. Only plain decimal digits above zero are accepted, leading zeros
// included, so 0600 gives 600 seconds. A sign, a fraction, a space or a unit is refused, while a
// value too large to hold is accepted as no bound.
TEST(WaitTimeout, ReadsWholePositiveSeconds) {
  using std::chrono::seconds;
  const struct {
    std::optional<std::string> value;
    std::optional<seconds> bound;
    bool valid;
  } cases[] = {
      {std::nullopt, std::nullopt, true},
      {"", std::nullopt, true},
      {"2", seconds(2), true},
      {"0600", seconds(600), true},
      {"99999999999999999999999", std::nullopt, true},  // bounds nothing in practice
      {"0", std::nullopt, false},
      {"-5", std::nullopt, false},
      {"+5", std::nullopt, false},
      {"1.5", std::nullopt, false},
      {" 5", std::nullopt, false},
      {"5s", std::nullopt, false},
      {"abc", std::nullopt, false},
  };
  for (const auto& c : cases) {
    kit::FakeEnvironment env;
    if (c.value) env.variables["QST_WAIT_TIMEOUT"] = *c.value;
    // The result holds an optional bound on success, and on failure an error whose message names
    // the variable with the raw text quoted.
    auto bound = qst::WaitTimeout(env);
    ASSERT_EQ(bound.has_value(), c.valid) << c.value.value_or("<unset>");
    if (c.valid) {
      EXPECT_EQ(*bound, c.bound) << c.value.value_or("<unset>");
    } else {
      EXPECT_NE(bound.error().message.find("QST_WAIT_TIMEOUT \"" + *c.value + "\""),
                std::string::npos);
    }
  }
}

// FailPrinted shows only the message on standard output, with no FAILED line and no trailing blank
// line.
TEST_F(Dispatch, PrintedFailureIsTheBareMessage) {
  log.result = qst::FailPrinted(kit::Error("database unavailable"));
  EXPECT_EQ(run({"beta", "x"}), 1);
  EXPECT_EQ(log.events, (Args{"run beta"}));
  EXPECT_EQ(env.output.str(), "database unavailable\n");
}

// A flag value the parser cannot read stops the run with status 1. It prints the parser's message
// and the command help, but no FAILED line.
TEST_F(Dispatch, RejectedCommandLineRunsNothing) {
  EXPECT_EQ(run({"alpha", "a", "--memory", "x"}), 1);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(env.output.str(),
            std::string("Incorrect Usage: invalid value \"x\" for flag -memory: parse error\n\n") +
                kAlphaHelp);
}

TEST_F(Dispatch, UnknownCommandAndHelp) {
  // An unknown command name exits with status 3 and writes its message to standard error. -h on a
  // known command prints its help and exits 0 without running it.
  EXPECT_EQ(run({"SendMetadata", "x"}), 3);
  EXPECT_EQ(env.errors.str(), "No help topic for 'SendMetadata'\n");
  EXPECT_EQ(run({"alpha", "-h"}), 0);
  EXPECT_EQ(env.output.str(), kAlphaHelp);
  EXPECT_TRUE(log.events.empty());
}

// With no arguments the plugin prints general help: the table's commands with aliases and usage,
// then the built-in help command with alias h, then a VERSION section. --version prints a single
// version line.
TEST_F(Dispatch, GeneralHelpListsTheTableAndTheHelpCommand) {
  EXPECT_EQ(run({}), 0);
  const auto help = env.output.str();
  EXPECT_TRUE(
      help.starts_with("NAME:\n   Norvale Quillstone Plugin - For Norvale Quillstone commands\n"))
      << help;
  EXPECT_NE(help.find("   alpha-show, alpha  qst alpha-show <id>\n"
                      "   beta               qst beta <id>\n"
                      "   help, h            Shows a list of commands or help for one command\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("\nVERSION:\n   0.5.10\n"), std::string::npos) << help;
  env.output.str("");
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(env.output.str(), "Norvale Quillstone Plugin version 0.5.10\n");
}

// The positional-argument rule of every command, checked before anything
// else: the error text for each count the command refuses.
TEST(ArgumentChecks, EveryCommandRefusesWrongCounts) {
  // Each case lists the positional counts one command refuses and the exact message it gives;
  // counts not listed are not checked here.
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
  // Every service client (and every token refresh) takes a transport: a run
  // refused for its command line makes none.
  int transportsMade = 0;
  kit::rest::FakeTransport transport;
  // Wrapping the fake transport's factory counts every transport requested, so any nonzero count
  // means a command built one before rejecting its arguments.
  env.transports = [&, factory = transport.Factory()](const kit::rest::TransportOptions& options) {
    ++transportsMade;
    return factory(options);
  };
  auto config = std::make_shared<kit::configuration::ReadWriter>(
      std::make_unique<kit::configuration::DiskPersistor>("/nonexistent/.cf/config.json", env),
      std::make_unique<kit::configuration::DiskPersistor>("/nonexistent/config.json", env),
      [](const kit::Error&) {});
  kit::PluginContext plugin{env, config, "/nonexistent/plugins/quillstone"};
  auto ui = kit::terminal::NewUI(env.input, env.output, &env.errors);
  // The real command table, built with a fixed cert root; rows are looked up by full name.
  const auto table = qst::CommandTable({.certRoot = "/certs"});
  for (const auto& c : cases) {
    const auto command = std::find_if(table.begin(), table.end(), [&](const qst::Command& row) {
      return row.metadata.Name == c.command;
    });
    ASSERT_NE(command, table.end()) << c.command;
    for (const auto& [count, message] : c.refused) {
      // The positionals are the placeholder arg repeated count times. Parsing must succeed, so the
      // refusal has to come from the command body.
      auto invocation =
          kit::cli::Parse(c.command, command->metadata.Flags, Args(count, "arg"), env);
      ASSERT_TRUE(invocation);
      // A fresh CommandContext for each run, over the shared UI and plugin context.
      qst::CommandContext context(*ui, plugin);
      auto status = command->run(context, *invocation);
      ASSERT_FALSE(status) << c.command << " with " << count;
      // The run must fail with the exact text, as a Usage-kind error, and write nothing to
      // standard output.
      EXPECT_EQ(status.error().message, message) << c.command << " with " << count;
      EXPECT_EQ(status.error().kind, kit::Error::Kind::Usage) << c.command;
      EXPECT_EQ(transportsMade, 0) << c.command << " with " << count;
      EXPECT_EQ(env.output.str(), "") << c.command << " with " << count;
    }
  }
}

}  // namespace
