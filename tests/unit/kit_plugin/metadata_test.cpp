/*
 * Checks the JSON document a plugin publishes about itself. MetadataDocument writes the result of
 * GetMetadata with fields in a fixed order. The Command, Namespace and PluginMetadata helpers list
 * a name with its aliases, and IsMetadataRequest recognises the argument list that asks for the
 * document.
 */
#include <gtest/gtest.h>

#include "kit/plugin/metadata.hpp"
#include "kit/plugin/plugin.hpp"

namespace {

class StubPlugin : public kit::Plugin {
 public:
  // GetMetadata returns a copy of this, so tests fill it in before asking for the document.
  kit::PluginMetadata metadata;
  kit::PluginMetadata GetMetadata() override { return metadata; }
  kit::Status Run(kit::PluginContext&, const std::vector<std::string>&) override { return {}; }
  void ReportFailure(const kit::Error&) override {}
};

TEST(Metadata, EmptyListsAreNullAndMembersKeepFieldOrder) {
  StubPlugin plugin;
  plugin.metadata.Name = "p<&>";
  plugin.metadata.Version = {1, 2, 3};
  plugin.metadata.SDKVersion = {9, 9, 9};
  plugin.metadata.Namespaces.push_back({.Name = "ns", .Aliases = {"n"}, .Description = "d"});
  plugin.metadata.Commands.push_back({.Namespace = "ns",
                                      .Name = "cmd",
                                      .Alias = "c",
                                      .Flags = {{.Name = "json, j", .Description = "J"}},
                                      .Hidden = true});
  plugin.metadata.Commands.push_back({.Name = "bare"});
  // Empty alias and flag lists come out as null, unset strings as "", and MinCliVersion as 0.0.0.
  // SDKVersion is written as 0.2.0 although the plugin set 9.9.9, matching kKitVersion rather than
  // the stored value.
  EXPECT_EQ(
      kit::MetadataDocument(plugin),
      R"({"Name":"p\u003c\u0026\u003e","Aliases":null,"Version":{"Major":1,"Minor":2,"Build":3},)"
      R"("MinCliVersion":{"Major":0,"Minor":0,"Build":0},)"
      R"("Namespaces":[{"ParentName":"","Name":"ns","Aliases":["n"],"Description":"d"}],)"
      R"("Commands":[{"Namespace":"ns","Name":"cmd","Alias":"c","Aliases":null,"Description":"",)"
      R"("Usage":"","Flags":[{"Name":"json, j","Description":"J","HasValue":false,"Hidden":false}],)"
      R"("Hidden":true},{"Namespace":"","Name":"bare","Alias":"","Aliases":null,"Description":"",)"
      R"("Usage":"","Flags":null,"Hidden":false}],"SDKVersion":{"Major":0,"Minor":2,"Build":0}})");
}

TEST(Metadata, NameAndAliases) {
  using Names = std::vector<std::string>;
  EXPECT_EQ((kit::Command{.Name = "a", .Alias = "b"}.NameAndAliases()), (Names{"a", "b"}));
  // A non-empty Aliases list replaces the single Alias, which is then left out.
  EXPECT_EQ((kit::Command{.Name = "a", .Alias = "b", .Aliases = {"c", "d"}}.NameAndAliases()),
            (Names{"a", "c", "d"}));
  EXPECT_EQ((kit::Command{.Name = "a"}.NameAndAliases()), (Names{"a"}));
  EXPECT_EQ((kit::Namespace{.Name = "n", .Aliases = {"m"}}.NameAndAliases()), (Names{"n", "m"}));
  EXPECT_EQ((kit::PluginMetadata{.Name = "p"}.NameAndAliases()), (Names{"p"}));
}

TEST(Metadata, VersionText) {
  EXPECT_EQ((kit::VersionType{0, 5, 10}.String()), "0.5.10");
  EXPECT_EQ(kit::VersionType{}.String(), "0.0.0");
  EXPECT_EQ(kit::kKitVersion.String(), "0.2.0");
}

TEST(Metadata, OnlyTheSingleExactWordIsAMetadataRequest) {
  using Args = std::vector<std::string>;
  EXPECT_TRUE(kit::IsMetadataRequest({"SendMetadata"}));
  // Only one argument exactly equal to SendMetadata counts: case, spacing, an extra argument or a
  // different position all reject it.
  for (const Args& args : {Args{}, Args{"SendMetadata", "x"}, Args{"sendmetadata"},
                           Args{"SendMetadata "}, Args{"x", "SendMetadata"}}) {
    EXPECT_FALSE(kit::IsMetadataRequest(args)) << ::testing::PrintToString(args);
  }
}

}  // namespace
