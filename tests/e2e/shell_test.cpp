// The plug-in shell as the host tool sees it: the metadata answer, help, the
// parser's and the commands' usage errors, and the exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/sandbox.hpp"

namespace {

// The exact help text for backup-show. Both help forms must print it, and it also follows the
// one-argument usage error.
const std::string kBackupShowHelp =
    "NAME:\n"
    "   backup-show - Show information about a specified backup\n"
    "\n"
    "USAGE:\n"
    "   norvalecloud qst backup-show <backupid>\n"
    "\n"
    "OPTIONS:\n"
    "   --json, -j  Results as JSON\n"
    "\n";

// Help for deployment-groups-set, reached in the cases through the name "groups-set". --disk
// appears under OPTIONS but not on the USAGE line, and the expected text keeps it that way.
const std::string kGroupsSetHelp =
    "NAME:\n"
    "   deployment-groups-set - Set group information for a specified deployment\n"
    "\n"
    "USAGE:\n"
    "   norvalecloud qst deployment-groups-set <deploymentid> <memberid> [--memory <val>] "
    "[--cpu <val>]\n"
    "\n"
    "OPTIONS:\n"
    "   --json, -j                Results as JSON\n"
    "   --memory value, -m value  Memory size in MB (default: 0)\n"
    "   --cpu value, -c value     CPU count (default: 0)\n"
    "   --nowait, -n              Do not wait for command completion\n"
    "   --disk value              Disk size in MB (default: 0)\n"
    "\n";

// The metadata answer must match the checked-in metadata.json byte for byte, and the empty listing
// proves that the request creates no configuration directory.
TEST(Shell, MetadataRequestAnswersAndCreatesNothing) {
  e2e::Sandbox sandbox;
  const auto result = sandbox.Run({"SendMetadata"});
  EXPECT_EQ(result.out, e2e::ReadFile(e2e::SourceDir() + "/tests/unit/plugin_core/metadata.json"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(sandbox.Files(), std::vector<std::string>{});
}

// The statuses seen here are 0 for output and help, 1 for usage errors and 3 for unknown commands.
// Command names are case sensitive ("sendmetadata" fails), and extra arguments after SendMetadata
// make it unknown too.
TEST(Shell, WholeOutputsAndStatuses) {
  const struct {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {{}, e2e::ReadFile(e2e::SourceDir() + "/tests/e2e/expected/general_help.txt"), "", 0},
      {{"help", "backup-show"}, kBackupShowHelp, "", 0},
      {{"backup-show", "--help"}, kBackupShowHelp, "", 0},
      {{"nosuch"}, "", "No help topic for 'nosuch'\n", 3},
      {{"SendMetadata", "x"}, "", "No help topic for 'SendMetadata'\n", 3},
      {{"sendmetadata"}, "", "No help topic for 'sendmetadata'\n", 3},
      {{"backup-show", "a", "b"},
       "FAILED\nIncorrect usage. Command only accepts one argument.\n\n" + kBackupShowHelp,
       "",
       1},
      // A JSON run keeps standard output for the document alone.
      {{"groups-set", "a", "--json", "b", "--memory", "x"},
       "",
       "Incorrect Usage: invalid value \"x\" for flag -memory: parse error\n\n" + kGroupsSetHelp,
       1},
      {{"groups-set", "a", "b", "--memory", "x"},
       "Incorrect Usage: invalid value \"x\" for flag -memory: parse error\n\n" + kGroupsSetHelp,
       "",
       1},
      {{"--version"}, "Norvale Quillstone Plugin version 0.5.10\n", "", 0},
      {{"abuot", "x"}, "", "No help topic for 'abuot'\nDid you mean: about?\n", 3},
      {{"deployment-whitelist-ad"},
       "",
       "No help topic for 'deployment-whitelist-ad'\nDid you mean: deployment-whitelist-add?\n",
       3},
      {{"deployment-groups", "--nosuch"},
       "Incorrect Usage: flag provided but not defined: -nosuch\n\n"
       "NAME:\n   deployment-groups - Show group information for a specified deployment\n\n"
       "USAGE:\n   norvalecloud qst deployment-groups <deploymentid>\n\n"
       "OPTIONS:\n   --json, -j  Results as JSON\n\n",
       "",
       1},
      {{"deployment-groups"}, "FAILED\nNeed a name or id for the instance\n\n", "", 1},
  };
  for (const auto& c : cases) {
    // Each case gets a new sandbox, so files made by one case cannot change another's output.
    e2e::Sandbox sandbox;
    const auto result = sandbox.Run(c.args);
    const auto label = ::testing::PrintToString(c.args);
    EXPECT_EQ(result.out, c.out) << label;
    EXPECT_EQ(result.err, c.err) << label;
    EXPECT_EQ(result.status, c.status) << label;
  }
}

// With no .norvalecloud directory in the home, the --certroot default lies under .stratos.
TEST(Shell, CertificateRootDefaultFollowsTheConfigurationDirectory) {
  e2e::Sandbox sandbox;
  const auto result = sandbox.Run({"cacert", "-h"});
  EXPECT_EQ(result.status, 0);
  const std::string root = sandbox.Home().string() + "/.stratos/plugins/qst/qstcerts";
  EXPECT_NE(result.out.find("   --certroot value, -c value  Certificate Root (default: \"" + root +
                            "\") [%CERTROOT%]\n"),
            std::string::npos)
      << result.out;

  // Once .norvalecloud exists, the same help names a default under it instead.
  std::filesystem::create_directory(sandbox.Home() / ".norvalecloud");
  const auto moved = sandbox.Run({"cacert", "-h"});
  EXPECT_NE(moved.out.find("(default: \"" + sandbox.Home().string() +
                           "/.norvalecloud/plugins/qst/qstcerts\")"),
            std::string::npos)
      << moved.out;
}

// Unparsable configuration must end with status 2, print nothing on standard output and put a
// "configuration error: " line on standard error.
TEST(Shell, ConfigurationErrorEndsWithStatusTwo) {
  e2e::Sandbox sandbox;
  std::filesystem::create_directory(sandbox.Home() / ".norvalecloud");
  { std::ofstream(sandbox.Home() / ".norvalecloud" / "config.json") << "{broken"; }
  const auto result = sandbox.Run({"deployments"});
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("configuration error: ")) << result.err;
  EXPECT_EQ(result.status, 2);
  // The broken file must be left exactly as written, not replaced or repaired.
  EXPECT_EQ(e2e::ReadFile(sandbox.Home() / ".norvalecloud" / "config.json"), "{broken");
}

}  // namespace
