/*
 * Checks FillPlaceholders, which replaces {{.Name}} markers with values from an Args map. It also
 * checks Catalogue, which parses a JSON array of id/translation objects or wraps built-in pairs,
 * and translates an id by filling in its translation. TranslateWithFallback joins two catalogues
 * into a function that asks the chosen one first.
 */
#include "kit/i18n/catalogue.hpp"

#include <gtest/gtest.h>

namespace kit::i18n {
namespace {

TEST(FillPlaceholders, FillsNamedPlaceholdersAndKeepsTheRest) {
  // Error's value contains a marker, which shows that values are not scanned again. Path's empty
  // value still replaces its marker.
  const Args args = {{"Count", "3"}, {"Error", "broken {{.Count}}"}, {"Path", ""}};
  // Spaces inside the braces are allowed, but the name must follow a dot, and {{.1a}} does not
  // qualify. Unknown names, malformed markers and an unclosed {{ are left as written.
  const struct {
    std::string text, expected;
  } cases[] = {
      {"Please enter a number between 1 to {{.Count}}.", "Please enter a number between 1 to 3."},
      {"{{.Count}}{{.Count}}", "33"},
      {"{{ .Count }} items", "3 items"},
      {"log '{{.Path}}'", "log ''"},
      // An argument's value is never expanded again.
      {"error:\n{{.Error}}\n", "error:\nbroken {{.Count}}\n"},
      {"missing {{.Other}} here", "missing {{.Other}} here"},
      {"not a placeholder {{Count}} {{.}} {{.1a}}", "not a placeholder {{Count}} {{.}} {{.1a}}"},
      {"unterminated {{.Count", "unterminated {{.Count"},
      {"braces }} {{ then {{.Count}}", "braces }} {{ then 3"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FillPlaceholders(c.text, args), c.expected) << c.text;
}

TEST(Catalogue, ParsesMessagesAndTranslates) {
  auto catalogue = Catalogue::Parse(R"([
    {"id": "Hello {{.Name}}", "translation": "Hallo {{.Name}}"},
    {"id": "Empty", "translation": ""},
    {"id": "Twice", "translation": "first"},
    {"id": "Twice", "translation": "second"}
  ])");
  ASSERT_TRUE(catalogue) << catalogue.error().message;
  const Args args = {{"Name", "Ada"}};
  EXPECT_EQ(catalogue->Translate("Hello {{.Name}}", &args), "Hallo Ada");
  // Without args, the translation comes back with its markers as written.
  EXPECT_EQ(catalogue->Translate("Hello {{.Name}}"), "Hallo {{.Name}}");
  // With a duplicated id, the later entry wins.
  EXPECT_EQ(catalogue->Translate("Twice"), "second");
  // A missing message comes out as its identifier, placeholders unfilled.
  EXPECT_EQ(catalogue->Translate("Bye {{.Name}}", &args), "Bye {{.Name}}");
  // So does a translation that renders to nothing.
  EXPECT_EQ(catalogue->Translate("Empty"), "Empty");
  // Ids are listed once each, in sorted order, not file order.
  EXPECT_EQ(catalogue->Ids(), (std::vector<std::string>{"Empty", "Hello {{.Name}}", "Twice"}));
}

TEST(Catalogue, RejectsMalformedFiles) {
  // Rejected inputs: empty text, an object instead of an array, a non-object element, a missing id
  // or translation, a non-string translation, and truncated JSON.
  for (const char* json :
       {"", "{\"id\": \"a\", \"translation\": \"b\"}", "[1]", "[{\"translation\": \"b\"}]",
        "[{\"id\": \"a\"}]", "[{\"id\": \"a\", \"translation\": 2}]", "[{\"id\": \"a\""}) {
    EXPECT_FALSE(Catalogue::Parse(json)) << json;
  }
  EXPECT_TRUE(Catalogue::Parse("[]"));
}

TEST(Catalogue, BuiltinMessagesTranslateLikeParsedOnes) {
  static constexpr EmbeddedMessage messages[] = {{"OK", "Bien"}, {"N {{.N}}", "n={{.N}}"}};
  const auto catalogue = Catalogue::Builtin(messages);
  const Args args = {{"N", "7"}};
  EXPECT_EQ(catalogue.Translate("OK"), "Bien");
  EXPECT_EQ(catalogue.Translate("N {{.N}}", &args), "n=7");
  EXPECT_EQ(catalogue.Translate("Other {{.N}}", &args), "Other {{.N}}");
}

TEST(TranslateWithFallback, UsesTheFallbackWhereTheChosenCatalogueHasNoTranslation) {
  auto chosen = std::make_shared<const Catalogue>(*Catalogue::Parse(
      R"([{"id": "A", "translation": "chosen A"}, {"id": "B", "translation": "B"}])"));
  auto fallback = std::make_shared<const Catalogue>(*Catalogue::Parse(
      R"([{"id": "A", "translation": "fallback A"}, {"id": "B", "translation": "fallback B"},
          {"id": "C", "translation": "fallback C"}])"));
  const auto translate = TranslateWithFallback(chosen, fallback);
  EXPECT_EQ(translate("A", nullptr), "chosen A");
  // B's chosen translation equals its id and is passed over, so the fallback's text is used. D is
  // in neither catalogue and comes back as its id.
  EXPECT_EQ(translate("B", nullptr), "fallback B");
  EXPECT_EQ(translate("C", nullptr), "fallback C");
  EXPECT_EQ(translate("D", nullptr), "D");
}

}  // namespace
}  // namespace kit::i18n
