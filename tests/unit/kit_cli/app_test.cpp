#include <gtest/gtest.h>

#include "kit/cli/app.hpp"
#include "kit/cli/quote.hpp"
#include "kit/core/fake_environment.hpp"

namespace {

using kit::cli::App;
using kit::cli::BoolFlag;
using kit::cli::IntFlag;
using kit::cli::StringFlag;

struct Recorder {
  int calls = 0;
  std::vector<std::string> args;
  bool fail = false;
};

App makeApp(Recorder& recorder) {
  App app("Test App");
  kit::cli::Command about;
  about.name = "deployment-about";
  about.shortName = "about";
  about.usage = "tool about <id>";
  about.description = "Show details";
  about.flags = {BoolFlag("json, j", "Results as JSON"), IntFlag("memory, m", "Memory size in MB")};
  about.action = [&recorder](const kit::cli::Invocation& invocation) -> kit::Status {
    ++recorder.calls;
    recorder.args = invocation.Args();
    if (recorder.fail) return kit::Fail("broken");
    return {};
  };
  app.commands.push_back(about);
  kit::cli::Command plain;
  plain.name = "plain";
  plain.usage = "tool plain";
  plain.description = "No flags";
  // A command with no flags gets no OPTIONS section in its help.
  app.commands.push_back(plain);
  return app;
}

constexpr const char* kAboutHelp =
    "NAME:\n"
    "   deployment-about - Show details\n"
    "\n"
    "USAGE:\n"
    "   tool about <id>\n"
    "\n"
    "OPTIONS:\n"
    "   --json, -j                Results as JSON\n"
    "   --memory value, -m value  Memory size in MB (default: 0)\n"
    "\n";

TEST(App, SelectsCommandByNameOrShortName) {
  Recorder recorder;
  const App app = makeApp(recorder);
  for (const char* name : {"deployment-about", "about"}) {
    kit::FakeEnvironment env;
    EXPECT_EQ(app.Run(env, {"qst", name, "dep", "-j"}), 0);
    EXPECT_EQ(recorder.args, std::vector<std::string>{"dep"});
  }
  EXPECT_EQ(recorder.calls, 2);
}

TEST(App, FailedActionGivesStatusOneAndPrintsNothing) {
  Recorder recorder;
  recorder.fail = true;
  kit::FakeEnvironment env;
  EXPECT_EQ(makeApp(recorder).Run(env, {"qst", "about", "dep"}), 1);
  EXPECT_EQ(env.output.str(), "");
  EXPECT_EQ(env.errors.str(), "");
}

TEST(App, RejectedFlagShowsErrorAndHelpWithoutRunning) {
  Recorder recorder;
  kit::FakeEnvironment env;
  EXPECT_EQ(makeApp(recorder).Run(env, {"qst", "about", "dep", "--memory", "lots"}), 1);
  EXPECT_EQ(recorder.calls, 0);
  EXPECT_EQ(env.output.str(), std::string("Incorrect Usage: invalid value \"lots\" for flag "
                                          "-memory: parse error\n\n") +
                                  kAboutHelp);
}

TEST(App, HelpInEveryForm) {
  Recorder recorder;
  const App app = makeApp(recorder);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"qst", "about", "-h"},
                                               {"qst", "about", "x", "--help"},
                                               {"qst", "help", "deployment-about"},
                                               {"qst", "h", "about"}}) {
    kit::FakeEnvironment env;
    EXPECT_EQ(app.Run(env, args), 0);
    EXPECT_EQ(env.output.str(), kAboutHelp) << ::testing::PrintToString(args);
  }
  EXPECT_EQ(recorder.calls, 0);

  kit::FakeEnvironment env;
  EXPECT_EQ(app.Run(env, {"qst", "help", "plain"}), 0);
  EXPECT_EQ(env.output.str(), "NAME:\n   plain - No flags\n\nUSAGE:\n   tool plain\n\n");
  kit::FakeEnvironment helpEnv;
  // Asking for help on the help command itself, by its short name, describes it under the program
  // name taken from the first argument.
  EXPECT_EQ(app.Run(helpEnv, {"qst", "help", "h"}), 0);
  EXPECT_EQ(helpEnv.output.str(),
            "NAME:\n   help - Shows a list of commands or help for one command\n\n"
            "USAGE:\n   qst help [command]\n\n");
}

TEST(App, UnknownCommandOrHelpTopic) {
  Recorder recorder;
  const App app = makeApp(recorder);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"qst", "nosuch", "-j"}, {"qst", "help", "nosuch"}}) {
    kit::FakeEnvironment env;
    EXPECT_EQ(app.Run(env, args), 3);
    EXPECT_EQ(env.output.str(), "");
    EXPECT_EQ(env.errors.str(), "No help topic for 'nosuch'\n");
  }
}

TEST(App, UnknownCommandSuggestsCloseNames) {
  App app("Test App");
  for (const auto& [name, shortName] :
       std::vector<std::pair<std::string, std::string>>{{"deployment-about", "about"},
                                                        {"deployments", "ls"},
                                                        {"deployment-groups", "groups"},
                                                        {"task-show", "task"}}) {
    kit::cli::Command command;
    command.name = name;
    command.shortName = shortName;
    app.commands.push_back(command);
  }
  // Suggestions come from names within two edits, listed nearest first, and from names that start
  // with a typed prefix of at least three characters; "tsk" is one insertion from "task" and two
  // edits from "ls".
  const struct {
    std::string typed;
    std::vector<std::string> suggested;
  } cases[] = {
      {"abuot", {"about"}},  // two edits
      {"deployment-abot", {"deployment-about"}},
      {"tsk", {"task", "ls"}},  // nearest first
      {"deploymnts", {"deployments"}},
      {"dep", {"deployment-about", "deployments", "deployment-groups"}},  // a prefix of 3
      {"de", {"ls"}},  // too short for a prefix; two edits from "ls"
      {"group", {"groups"}},
      {"xyzzy", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kit::cli::Suggestions(app.commands, c.typed), c.suggested) << c.typed;
  }

  kit::FakeEnvironment env;
  // The run puts the suggestion line on standard error after the unknown-topic line.
  EXPECT_EQ(app.Run(env, {"qst", "abuot", "x"}), 3);
  EXPECT_EQ(env.output.str(), "");
  EXPECT_EQ(env.errors.str(), "No help topic for 'abuot'\nDid you mean: about?\n");
}

TEST(App, RejectedCommandLineOfADocumentRunGoesToStandardError) {
  Recorder recorder;
  App app = makeApp(recorder);
  // With documentFlag set to "json", a rejected command line goes to standard error only when that
  // flag is on as written: --json, a later -j or -json=true. With --json=false, with no flag, or
  // with --json after "--" as a positional argument, the usage error and help go to standard
  // output as usual.
  app.documentFlag = "json";
  const std::string rejected =
      "Incorrect Usage: invalid value \"lots\" for flag -memory: parse error\n\n" +
      std::string(kAboutHelp);
  const struct {
    std::vector<std::string> args;
    bool toErr;
  } cases[] = {
      {{"qst", "about", "--json", "--memory", "lots"}, true},
      {{"qst", "about", "--memory", "lots", "-j"}, true},
      {{"qst", "about", "-json=true", "--memory", "lots"}, true},
      {{"qst", "about", "--json=false", "--memory", "lots"}, false},
      {{"qst", "about", "--memory", "lots"}, false},
      {{"qst", "about", "--memory", "lots", "--", "--json"}, false},
  };
  for (const auto& c : cases) {
    kit::FakeEnvironment env;
    EXPECT_EQ(app.Run(env, c.args), 1);
    EXPECT_EQ(env.output.str(), c.toErr ? "" : rejected) << ::testing::PrintToString(c.args);
    EXPECT_EQ(env.errors.str(), c.toErr ? rejected : "") << ::testing::PrintToString(c.args);
  }
  EXPECT_EQ(recorder.calls, 0);
}

TEST(App, GeneralHelp) {
  Recorder recorder;
  const App app = makeApp(recorder);
  // The general help is the same for no command, "help", "--help" and "-h" before a command name.
  // An app given only a name shows the tagline "A new cli application" and version 0.0.0.
  const std::string expected =
      "NAME:\n"
      "   Test App - A new cli application\n"
      "\n"
      "USAGE:\n"
      "   qst [global options] command [command options] [arguments...]\n"
      "\n"
      "VERSION:\n"
      "   0.0.0\n"
      "\n"
      "COMMANDS:\n"
      "   deployment-about, about  tool about <id>\n"
      "   plain                    tool plain\n"
      "   help, h                  Shows a list of commands or help for one command\n"
      "\n"
      "GLOBAL OPTIONS:\n"
      "   --help, -h     show help\n"
      "   --version, -v  print the version\n";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"qst"},
                                               {"qst", "help"},
                                               {"qst", "--help"},
                                               {"qst", "-h", "about"}}) {
    kit::FakeEnvironment env;
    EXPECT_EQ(app.Run(env, args), 0);
    EXPECT_EQ(env.output.str(), expected) << ::testing::PrintToString(args);
  }
  kit::FakeEnvironment env;
  // An undefined global flag gives status 1, a usage error naming it with a single dash, and the
  // general help on standard output.
  EXPECT_EQ(app.Run(env, {"qst", "--bogus"}), 1);
  EXPECT_EQ(env.output.str(),
            "Incorrect Usage: flag provided but not defined: -bogus\n\n" + expected);
}

// DescribeFlag shows a string default quoted as Quote writes it and an environment variable as
// [%NAME%]. A string flag without a default shows none, while an int flag shows "(default: 0)"
// even with empty usage text. Flags that take a value get "value" after each name.
TEST(FlagHelp, DefaultsAndEnvironmentHints) {
  EXPECT_EQ(
      kit::cli::DescribeFlag(StringFlag("certroot, c", "Certificate Root", "/h/a b", "CR")).usage,
      "Certificate Root (default: \"/h/a b\") [%CR%]");
  EXPECT_EQ(kit::cli::DescribeFlag(StringFlag("user, u", "User id")).usage, "User id");
  EXPECT_EQ(kit::cli::DescribeFlag(StringFlag("user, u", "User id")).names,
            "--user value, -u value");
  EXPECT_EQ(kit::cli::DescribeFlag(IntFlag("disk", "Disk size in MB", 5)).names, "--disk value");
  EXPECT_EQ(kit::cli::DescribeFlag(IntFlag("disk", "", 0)).usage, "(default: 0)");
  EXPECT_EQ(kit::cli::DescribeFlag(BoolFlag("json, j", "Results as JSON")).usage,
            "Results as JSON");
}

TEST(Quote, EscapesLikeTheHelpShowsThem) {
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"/home/u/.norvalecloud/plugins/qst/qstcerts",
       "\"/home/u/.norvalecloud/plugins/qst/qstcerts\""},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"tab\there\nnl\x01\x7f", R"("tab\there\nnl\x01\x7f")"},
      {"\a\b\f\v\r\x1b", R"("\a\b\f\v\r\x1b")"},
      {"caf\xC3\xA9 \xE6\xBC\xA2", "\"caf\xC3\xA9 \xE6\xBC\xA2\""},
      {"nb\xC2\xA0sp", R"("nb\u00a0sp")"},
      {"bad\xff", R"("bad\xff")"},
      {"\xF3\xA0\x80\x81", R"("\U000e0001")"},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::cli::Quote(c.text), c.quoted);
}

}  // namespace
