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

const char* const kCertRoot = "/home/u/.norvalecloud/plugins/qst/qstcerts";

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

const qst::Command* findCommand(const std::vector<std::unique_ptr<qst::Command>>& commands,
                                std::string_view name) {
  for (const auto& command : commands) {
    if (command->Metadata().Name == name) return command.get();
  }
  return nullptr;
}

std::string helpOf(std::string_view name) {
  kit::FakeEnvironment env;
  qst::QSTPlugin plugin(env, qst::CommandTable(), {.certRoot = kCertRoot});
  const auto commands = plugin.getCommands();
  const auto* command = findCommand(commands, name);
  if (command == nullptr) return "no such command";
  return kit::cli::CommandHelp(qst::ToParserCommand(command->Metadata()));
}

TEST(PluginMetadata, ExactDocument) {
  kit::FakeEnvironment env;
  qst::QSTPlugin plugin(env, qst::CommandTable(), {.certRoot = kCertRoot});
  const auto expected = readFile(QST_SOURCE_DIR "/tests/unit/plugin_core/metadata.json");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(kit::MetadataDocument(plugin), expected);
  EXPECT_EQ(plugin.GetMetadata().SDKVersion, kit::VersionType{});
  EXPECT_EQ(env.output.str(), "");
  // The program answers with the document built into it, whatever its
  // environment: it must be this same document.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kMetadataDocument), sizeof kMetadataDocument),
            expected);
}

TEST(PluginMetadata, CommandsAreFreshObjects) {
  kit::FakeEnvironment env;
  qst::QSTPlugin plugin(env, qst::CommandTable(), {.certRoot = kCertRoot});
  const auto first = plugin.getCommands();
  const auto second = plugin.getCommands();
  ASSERT_EQ(first.size(), 20u);
  ASSERT_EQ(second.size(), 20u);
  EXPECT_NE(first.front().get(), second.front().get());
  EXPECT_EQ(first.front()->Metadata().Name, "backup-show");
  EXPECT_EQ(first.back()->Metadata().Name, "task-show");
}

TEST(PluginMetadata, FlagNamesAreUniqueWithinEachCommand) {
  kit::FakeEnvironment env;
  qst::QSTPlugin plugin(env, qst::CommandTable(), {.certRoot = kCertRoot});
  for (const auto& command : plugin.getCommands()) {
    std::set<std::string> seen{"help", "h"};
    for (const auto& flag : command->Metadata().Flags) {
      for (const auto& name : flag.Names()) {
        EXPECT_TRUE(seen.insert(name).second) << command->Metadata().Name << ": " << name;
      }
    }
  }
}

TEST(CommandHelp, GroupsSetShowsIntegerDefaults) {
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
