/*
 * Tests the plugin's message catalogue. Init chooses a catalogue from a context locale and the
 * environment, and T translates an id through it, returning the id itself when no translation
 * exists. Both embedded catalogue files must hold exactly the ids of the built-in English
 * messages.
 */
#include <gtest/gtest.h>

#include "kit/core/fake_environment.hpp"
#include "kit/i18n/catalogue.hpp"
#include "plugin/i18n/i18n.hpp"
#include "plugin/i18n/resources.hpp"

namespace qst::i18n {
namespace {

class PluginCatalogue : public ::testing::Test {
 protected:
  // Init sets catalogue state that outlives a test, so each test ends by resetting it with no
  // locale and no variables, which selects English.
  void TearDown() override { Init("", kit::FakeEnvironment()); }
};

// The catalogue is chosen from the context's locale, then LC_ALL, then LANG;
// the first source yielding a catalogue wins.
TEST_F(PluginCatalogue, InitTriesContextLocaleThenLcAllThenLang) {
  const std::string chinese = "没有证书";
  const std::string english = "No certificate";
  const struct {
    std::string context;
    std::optional<std::string> lcAll, lang;
    std::string expected;
  } cases[] = {
      {"", "", "zh_TW.UTF-8", chinese},
      {"zh_CN", std::nullopt, std::nullopt, chinese},
      {"zh_Hant", std::nullopt, std::nullopt, chinese},
      {"zh-HK", "en_US", std::nullopt, chinese},
      {"en_US", "zh_CN", "zh_CN", english},
      {"", "zh_SG", "en_US.UTF-8", chinese},
      {"", "en_GB", "zh_CN", english},
      {"de_DE", std::nullopt, "zh_CN", chinese},  // no German catalogue: LANG decides
      {"ja_JP", "C", "fr_FR.UTF-8", english},
      {"", std::nullopt, std::nullopt, english},
  };
  for (const auto& c : cases) {
    kit::FakeEnvironment env;
    if (c.lcAll) env.variables["LC_ALL"] = *c.lcAll;
    if (c.lang) env.variables["LANG"] = *c.lang;
    Init(c.context, env);
    EXPECT_EQ(T("No certificate"), c.expected)
        << c.context << " / " << c.lcAll.value_or("-") << " / " << c.lang.value_or("-");
    // An id missing from every catalogue comes back unchanged, whichever catalogue is active.
    EXPECT_EQ(T("Not in any catalogue"), "Not in any catalogue");
  }
}

TEST_F(PluginCatalogue, BothCataloguesHoldTheSameMessages) {
  const kit::i18n::AssetStore store(resources::EmbeddedFiles());
  // Exactly these two assets are embedded, listed in this order.
  EXPECT_EQ(store.AssetNames(), (std::vector<std::string>{"i18n/resources/en_US.all.json",
                                                          "i18n/resources/zh_Hans.all.json"}));
  const auto english = kit::i18n::Catalogue::Builtin(resources::BuiltinMessages());
  for (const auto& name : store.AssetNames()) {
    auto catalogue = kit::i18n::Catalogue::Parse(*store.Asset(name));
    ASSERT_TRUE(catalogue) << name;
    // Each file must hold the same id set as the built-in English messages, so a new message must
    // be added to both files.
    EXPECT_EQ(catalogue->Ids(), english.Ids()) << name;
  }
}

}  // namespace
}  // namespace qst::i18n
