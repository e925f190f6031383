/*
 * Checks how the plugin describes itself: its metadata document must equal both the checked-in
 * JSON file and the copy built into the program, its commands must keep table order with unique
 * names and flag names, and the generated help text must match for two commands. Each test builds
 * its own FakeEnvironment and QSTPlugin from a CommandTable with the same fixed certificate root.
 * That keeps defaults printed in help and metadata predictable.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "kit/cli/app.hpp"
#include "kit/core/fake_environment.hpp"
#include "kit/plugin/plugin.hpp"
#include "metadata_document.inc"
#include "plugin/commands/command_table.hpp"
#include "plugin/core/plugin.hpp"

namespace {

// Passed to every CommandTable here, and shown word for word as the quoted default of --certroot
// in the cacert help test, so changing it means changing that expected text too.
const char* const kCertRoot = "/home/u/.norvalecloud/plugins/qst/qstcerts";

// Binary mode keeps the bytes exactly as stored, line endings included, for an exact comparison. A
// file that cannot be opened yields an empty string, which ExactDocument rejects before comparing.
std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Builds a fresh plugin, finds the command whose Name matches, and renders its help from the
// parser command made from its metadata. An unknown name returns a plain sentence instead of
// failing, so a renamed command shows up as a readable text mismatch.
std::string helpOf(std::string_view name) {
  kit::FakeEnvironment env;
  qst::QSTPlugin plugin(env, qst::CommandTable({.certRoot = kCertRoot}));
  for (const auto& command : plugin.Commands()) {
    if (command.metadata.Name == name) {
      return kit::cli::CommandHelp(qst::ToParserCommand(command.metadata));
    }
  }
  return "no such command";
}

TEST(PluginMetadata, ExactDocument) {
  kit::FakeEnvironment env;
  qst::QSTPlugin plugin(env, qst::CommandTable({.certRoot = kCertRoot}));
  // QST_SOURCE_DIR is joined to the literal by adjacent-literal concatenation, so it must expand
  // to a quoted string.
  const auto expected = readFile(QST_SOURCE_DIR "/tests/unit/plugin_core/metadata.json");
  // Stops here if the file was not read, so the comparisons below never run against an empty
  // expectation.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(kit::MetadataDocument(plugin), expected);
  // The SDK version in the metadata is expected to be a default-constructed VersionType.
  EXPECT_EQ(plugin.GetMetadata().SDKVersion, kit::VersionType{});
  // Building the plugin and its document must write nothing to the environment's output.
  EXPECT_EQ(env.output.str(), "");
  // The program answers with the document built into it, whatever its
  // environment: it must be this same document.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kMetadataDocument), sizeof kMetadataDocument),
            expected);
}

TEST(PluginMetadata, CommandsInTableOrder) {
  kit::FakeEnvironment env;
  qst::QSTPlugin plugin(env, qst::CommandTable({.certRoot = kCertRoot}));
  const auto& commands = plugin.Commands();
  // The count and the first and last names pin the table; adding, removing or reordering rows
  // means updating these values.
  ASSERT_EQ(commands.size(), 20u);
  EXPECT_EQ(commands.front().metadata.Name, "backup-show");
  EXPECT_EQ(commands.back().metadata.Name, "task-show");
}

// Every row can be registered and run: names, short names and the parser's
// own "help"/"h" never collide, and each row has its texts and a run function.
TEST(CommandTable, RowsAreCompleteAndTheirNamesUnique) {
  // Seeded with the parser's own help names, so a row that reuses either as a name or short name
  // fails the insert below.
  std::set<std::string> seen{"help", "h"};
  for (const qst::Command& command : qst::CommandTable({.certRoot = kCertRoot})) {
    const qst::Metadata& row = command.metadata;
    SCOPED_TRACE(row.Name);
    EXPECT_TRUE(static_cast<bool>(command.run));
    EXPECT_EQ(row.Namespace, "qst");
    EXPECT_FALSE(row.Description.empty());
    EXPECT_TRUE(row.Usage.starts_with("norvalecloud qst ")) << row.Usage;
    EXPECT_FALSE(row.Hidden);
    // Names and short names share one set, so a short name may not equal any other row's name, and
    // the reverse. A false second member from insert means an earlier row already took the name.
    EXPECT_TRUE(seen.insert(row.Name).second);
    if (!row.ShortName.empty()) {
      EXPECT_TRUE(seen.insert(row.ShortName).second) << row.ShortName;
    }
  }
}

TEST(PluginMetadata, FlagNamesAreUniqueWithinEachCommand) {
  kit::FakeEnvironment env;
  qst::QSTPlugin plugin(env, qst::CommandTable({.certRoot = kCertRoot}));
  for (const auto& command : plugin.Commands()) {
    // Reset for each command, because flag names need only be unique within one command. Each
    // command's flags still may not reuse help or h.
    std::set<std::string> seen{"help", "h"};
    for (const auto& flag : command.metadata.Flags) {
      for (const auto& name : flag.Names()) {
        EXPECT_TRUE(seen.insert(name).second) << command.metadata.Name << ": " << name;
      }
    }
  }
}

TEST(CommandHelp, GroupsSetShowsIntegerDefaults) {
  // Value flags print "value" after each name and a default of 0. Boolean flags such as --json and
  // --nowait print neither. The description column starts after the longest name pair plus
  // padding.
  EXPECT_EQ(helpOf("deployment-groups-set"),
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
            "\n");
}

TEST(CommandHelp, CacertShowsQuotedDefaultAndEnvironmentVariable) {
  // A string default is printed in double quotes, followed by the environment variable name in
  // percent signs. The default here is exactly kCertRoot.
  EXPECT_EQ(
      helpOf("deployment-cacert"),
      "NAME:\n"
      "   deployment-cacert - Display (or save) decoded certificate for specified deployment\n"
      "\n"
      "USAGE:\n"
      "   norvalecloud qst deployment-cacert <deploymentid> [--save]\n"
      "\n"
      "OPTIONS:\n"
      "   --user value, -u value      User id\n"
      "   --certroot value, -c value  Certificate Root (default: "
      "\"/home/u/.norvalecloud/plugins/qst/qstcerts\") [%CERTROOT%]\n"
      "   --save, -s                  Save cert using its name in certroot\n"
      "   --json, -j                  Results as JSON\n"
      "\n");
}

}  // namespace
