/*
 * Checks how locale text becomes a translation function. ParseLanguageTags splits and normalises
 * tags, and MatchingTags lists a tag's prefixes. SupportedLocales keys asset paths by normalised
 * base name, and Tfunc picks a catalogue from an ordered list of locale sources. T translates
 * through the locale installed by SetLocale, which lasts between tests, so the fixture resets it
 * after each one.
 */
#include <gtest/gtest.h>

#include "kit/i18n/catalogue.hpp"
#include "kit/i18n/i18n.hpp"

namespace kit::i18n {
namespace {

using Tags = std::vector<std::string>;

TEST(ParseLanguageTags, KeepsRecognisedLanguagesNormalisedOnce) {
  // Text is split at commas and semicolons, trimmed, lower-cased, and _ becomes -. An encoding
  // suffix such as .UTF-8 is cut while @euro is kept. Each tag appears once, in first-seen order.
  // Pieces like q=0.9, C, POSIX, a bare encoding and empty pieces give no tag.
  const struct {
    std::string text;
    Tags tags;
  } cases[] = {
      {"en_US.UTF-8", {"en-us"}},
      {"de_DE", {"de-de"}},
      {"zh_Hant_TW", {"zh-hant-tw"}},
      {" fr-FR , de ;en", {"fr-fr", "de", "en"}},
      {"en-US,en;q=0.9", {"en-us", "en"}},
      {"en_US,EN-us", {"en-us"}},
      {"de_DE@euro", {"de-de@euro"}},
      {"UTF-8", {}},
      {"C", {}},
      {"POSIX", {}},
      {"", {}},
      {",.;", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLanguageTags(c.text), c.tags) << c.text;
}

TEST(MatchingTags, CumulativePrefixesLongestFirst) {
  // Each shorter entry ends at one of the tag's hyphens.
  EXPECT_EQ(MatchingTags("zh-hans-cn"), (Tags{"zh-hans-cn", "zh-hans", "zh"}));
  EXPECT_EQ(MatchingTags("de"), (Tags{"de"}));
  EXPECT_EQ(MatchingTags(""), Tags{});
}

TEST(SupportedLocales, KeysAreNormalisedBaseNames) {
  const auto supported = SupportedLocales(
      {"i18n/resources/zh_Hans.all.json", "i18n/resources/en_US.all.json", "i18n/other.txt"});
  // A path not shaped like i18n/resources/<name>.all.json gets no key.
  EXPECT_EQ(supported,
            (std::map<std::string, std::string>{{"en-us", "i18n/resources/en_US.all.json"},
                                                {"zh-hans", "i18n/resources/zh_Hans.all.json"}}));
}

// The kit catalogue chosen for a locale, seen through its word for "FAILED".
TEST(Tfunc, ChoosesTheBestCatalogueForALocale) {
  // Locales without a catalogue, such as nl_NL or C, get English. zh_CN and zh_SG reach the Hans
  // catalogue, and zh_TW and zh_HK the Hant one, although those exact tags are not keys.
  const struct {
    std::string locale;
    std::string failed;
  } cases[] = {
      {"de_DE", "FEHLGESCHLAGEN"},
      {"de_AT", "FEHLGESCHLAGEN"},  // through the matching tag de
      {"en_US", "FAILED"},
      {"", "FAILED"},
      {"en_GB", "FAILED"},
      {"en_US.UTF-8", "FAILED"},
      {"nl_NL", "FAILED"},
      {"C", "FAILED"},
      {"UTF-8", "FAILED"},
      {"zh_CN", "失败"},
      {"zh_SG", "失败"},
      {"zh_Hans_CN", "失败"},
      {"zh", "失败"},  // both Chinese keys begin with zh; the first in key order is taken
      {"zh_TW", "失敗"},
      {"zh_HK", "失敗"},
      {"zh-Hant", "失敗"},
      {"pt", "FALHA"},
      {"pt_PT", "FALHA"},
      {"FR_fr", "ÉCHEC"},
      {"es", "FALLIDO"},
      {"it_CH", "NON RIUSCITO"},
      {"ja_JP.UTF-8", "失敗"},
      {"ko-KR", "실패"},
      {"nl_NL, de_DE", "FEHLGESCHLAGEN"},  // a later tag of the same text
  };
  for (const auto& c : cases) {
    auto translate = Tfunc({c.locale});
    ASSERT_TRUE(translate) << translate.error().message;
    EXPECT_EQ((*translate)("FAILED", nullptr), c.failed) << c.locale;
  }
}

TEST(Tfunc, TriesSourcesInOrderAndStopsAtEnUS) {
  // Sources are tried in order, and an empty or unmatched one moves on to the next. en_US ends the
  // search even when a later source would match, and an empty list gives English.
  const struct {
    std::vector<std::string> sources;
    std::string failed;
  } cases[] = {
      {{"", "de_DE"}, "FEHLGESCHLAGEN"},
      {{"nl_NL", "fr_FR"}, "ÉCHEC"},
      {{"en_US", "de_DE"}, "FAILED"},
      {{"it_IT", "de_DE"}, "NON RIUSCITO"},
      {{}, "FAILED"},
  };
  for (const auto& c : cases) {
    auto translate = Tfunc(c.sources);
    ASSERT_TRUE(translate);
    EXPECT_EQ((*translate)("FAILED", nullptr), c.failed) << ::testing::PrintToString(c.sources);
  }
}

class KitTranslateFunction : public ::testing::Test {
 protected:
  // Resets the installed locale to the empty one, which translates to English, so later tests do
  // not see this test's locale.
  void TearDown() override { SetLocale(""); }
};

TEST_F(KitTranslateFunction, FollowsTheInstalledLocale) {
  EXPECT_EQ(T("FAILED"), "FAILED");
  // Placeholders are filled even when the default English locale is installed.
  EXPECT_EQ(T("Please enter a number between 1 to {{.Count}}.", {{"Count", "3"}}),
            "Please enter a number between 1 to 3.");

  SetLocale("de_DE");
  EXPECT_EQ(T("FAILED"), "FEHLGESCHLAGEN");
  EXPECT_EQ(T("Please enter a number between 1 to {{.Count}}.", {{"Count", "3"}}),
            "Geben Sie eine Zahl zwischen 1 und 3 ein.");
  // No English fallback per message: an unknown identifier comes out unfilled.
  EXPECT_EQ(T("Invalid grant type: "), "Invalid grant type: ");
  EXPECT_EQ(T("Unknown {{.Name}}", {{"Name", "x"}}), "Unknown {{.Name}}");

  SetLocale("zh_TW");
  // zh_TW resolves to the Hant catalogue.
  EXPECT_EQ(T("OK"), "確定");

  SetLocale("en_US");
  EXPECT_EQ(T("FAILED"), "FAILED");
  EXPECT_EQ(T("Unknown {{.Name}}", {{"Name", "x"}}), "Unknown {{.Name}}");
}

}  // namespace
}  // namespace kit::i18n
