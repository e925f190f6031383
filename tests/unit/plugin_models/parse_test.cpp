/*
 * Tests ParseJSON on its own: how repeated object keys are merged on the small and the hashed
 * path, how malformed, deeply nested or huge input is rejected with a short error, and how text
 * that is not valid Unicode becomes U+FFFD replacement characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "plugin/models/parse.hpp"

namespace {

using kit::json::Write;
using qst::models::ParseJSON;

TEST(ParseJSON, RepeatedNamesKeepTheFirstPlaceAndTheLastValue) {
  // The repeated "a" keeps its first position, ahead of "b", but takes its last value, 3.
  auto small = ParseJSON(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(Write(*small), R"({"a":3,"b":2})");

  // Large objects take the hashed path.
  std::string text = "{";
  // Forty distinct keys, k0 to k39, then a second k0. The object keeps 40 members, k0 stays first,
  // and its value becomes "last".
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"k0\":\"last\"}";
  auto large = ParseJSON(text);
  ASSERT_TRUE(large.has_value());
  EXPECT_EQ(large->size(), 40u);
  EXPECT_EQ(large->begin().key(), "k0");
  EXPECT_EQ((*large)["k0"], "last");
}

TEST(ParseJSON, RejectsMalformedAndHostileInputWithoutCrashing) {
  // A hundred thousand openers with no closers must fail on depth, not on reaching the end of
  // input.
  const std::string deep(100000, '[');
  const std::string tooDeep = std::string(1001, '[') + std::string(1001, ']');
  // Exactly 1000 levels are accepted and 1001 are not, so the limit is inclusive.
  const std::string deepEnough = std::string(1000, '[') + std::string(1000, ']');
  struct Case {
    std::string text;
    const char* contains;
  } cases[] = {
      {"", "invalid JSON: "},
      {"not json", "invalid JSON: "},
      {R"({"a":1} x)", "invalid JSON: "},
      {"\xff", "invalid JSON: "},  // outside a string, an invalid byte is still an error
      {"1e400", "invalid JSON: "},
      {"{\"a\":\"" + std::string(100000, 'x'), "invalid JSON: "},
      {deep, "nested deeper than 1000 levels"},
      {tooDeep, "nested deeper than 1000 levels"},
  };
  for (const auto& c : cases) {
    auto value = ParseJSON(c.text);
    ASSERT_FALSE(value.has_value()) << c.text.substr(0, 40);
    EXPECT_NE(value.error().message.find(c.contains), std::string::npos) << value.error().message;
    // The message stays at most 300 characters, even for 100000-character input.
    EXPECT_LE(value.error().message.size(), 300u);
  }
  EXPECT_TRUE(ParseJSON(deepEnough).has_value());
}

TEST(ParseJSON, TextThatIsNotValidUnicodeReadsAsReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  // Lone escaped surrogates and invalid raw bytes each become one replacement character. The three
  // invalid bytes in the last case give three.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"name":"db\ud800-1"})", "db" + r + "-1"},
      {R"({"name":"\udc00"})", r},
      {"{\"name\":\"db\xff\xfe\"}", "db" + r + r},
      {"{\"name\":\"\xed\xa0\x80\"}", r + r + r},
  };
  for (const auto& [text, name] : cases) {
    auto value = ParseJSON(text);
    ASSERT_TRUE(value.has_value()) << text << ": " << value.error().message;
    EXPECT_EQ((*value)["name"], name) << text;
  }
}

}  // namespace
