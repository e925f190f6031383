/*
 * Checks that DefaultText turns parsed JSON values into a fixed text form and that
 * DefaultNumberText prints doubles with the shortest digits that read back. Each table case is
 * parsed with ParseJSON first, so a failed parse stops that case before any text is compared.
 */
#include <gtest/gtest.h>

#include "plugin/commands/value_text.hpp"
#include "plugin/models/parse.hpp"

namespace {

using qst::commands::DefaultNumberText;
using qst::commands::DefaultText;

// Whole numbers of up to six digits stay plain, but 1000000 becomes 1e+06 and 1234567 becomes
// 1.234567e+06. Values below 0.0001 also switch to exponent form, so 0.00001 becomes 1e-05. A
// 20-digit integer is read as a double and loses its last digits. Map keys come out in byte order
// (B before a before b), and an empty string prints nothing after its colon.
TEST(DefaultText, ShowsJSONValuesInTheirDefaultForm) {
  struct Case {
    const char* json;
    const char* text;
  } cases[] = {
      {"null", "<nil>"},
      {"{}", "map[]"},
      {"[]", "[]"},
      {R"("plain text")", "plain text"},
      {"true", "true"},
      {"false", "false"},
      {"2048", "2048"},
      {"1000000", "1e+06"},
      {"123456", "123456"},
      {"1234567", "1.234567e+06"},
      {"0.0001", "0.0001"},
      {"0.00001", "1e-05"},
      {"-2.5", "-2.5"},
      {"1.0", "1"},
      {"1e3", "1000"},
      {"0.1", "0.1"},
      {"1e21", "1e+21"},
      {"18446744073709551615", "1.8446744073709552e+19"},
      {R"([1, "a", null, [true]])", "[1 a <nil> [true]]"},
      {R"({"b": 2, "a": {"y": [], "x": null}, "B": "c"})", "map[B:c a:map[x:<nil> y:[]] b:2]"},
      {R"({"disk_encryption_key_crn": "", "backup_encryption_key_crn": ""})",
       "map[backup_encryption_key_crn: disk_encryption_key_crn:]"},
  };
  for (const auto& c : cases) {
    auto value = qst::models::ParseJSON(c.json);
    ASSERT_TRUE(value) << c.json;
    EXPECT_EQ(DefaultText(*value), c.text) << c.json;
  }
}

// A default-constructed Value holds nothing and prints the same as a parsed null.
TEST(DefaultText, AnAbsentValueIsNil) {
  EXPECT_EQ(DefaultText(kit::json::Value()), "<nil>");
}

// -0.0 keeps its sign, and 5e-324, the smallest positive double, still prints in its short form.
TEST(DefaultText, NumbersUseTheShortestDigitsThatReadBack) {
  EXPECT_EQ(DefaultNumberText(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(DefaultNumberText(-0.0), "-0");
  EXPECT_EQ(DefaultNumberText(999999), "999999");
  EXPECT_EQ(DefaultNumberText(1.5e300), "1.5e+300");
  EXPECT_EQ(DefaultNumberText(5e-324), "5e-324");
}

}  // namespace
