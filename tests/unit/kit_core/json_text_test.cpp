#include "kit/core/json_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kit::json {
namespace {

constexpr const char* kFFFD = "\xEF\xBF\xBD";

TEST(ReplaceInvalidText, StringsThatAreNotValidUnicodeReadAsReplacementCharacters) {
  const std::string r = kFFFD;
  const std::pair<std::string, std::string> cases[] = {
      {R"({"n":"a\ud800b"})", R"({"n":"a\ufffdb"})"},                      // lone high escape
      {R"({"n":"\udc00"})", R"({"n":"\ufffd"})"},                          // lone low escape
      {R"({"n":"\uDBFF\u0041"})", R"({"n":"\ufffd\u0041"})"},              // high, then no low
      {R"({"n":"\ud800\ud83d\ude00"})", R"({"n":"\ufffd\ud83d\ude00"})"},  // then a real pair
      {R"({"n":"\udc00\ud800"})", R"({"n":"\ufffd\ufffd"})"},              // a pair the wrong way
      {R"({"\ud800":1})", R"({"\ufffd":1})"},                              // member names too
      {"{\"n\":\"a\xffz\"}", "{\"n\":\"a" + r + "z\"}"},                   // invalid byte
      {"{\"n\":\"\xe2\x82\"}", "{\"n\":\"" + r + r + "\"}"},               // cut-off sequence
      {"{\"n\":\"\xed\xa0\x80\"}", "{\"n\":\"" + r + r + r + "\"}"},       // encoded surrogate
      {"{\"n\":\"\xc0\xaf\"}", "{\"n\":\"" + r + r + "\"}"},               // overlong form
  };
  for (const auto& [text, expected] : cases) {
    auto repaired = ReplaceInvalidText(text);
    ASSERT_TRUE(repaired) << text;
    EXPECT_EQ(*repaired, expected) << text;
  }
}

TEST(ReplaceInvalidText, ValidTextAndTextOutsideStringsAreLeftAlone) {
  const std::string cases[] = {
      R"({"n":"d\u00e9j\u00e0 \ud83d\ude00","x":[1,2.5e3,null]})",
      "{\"n\":\"d\xc3\xa9j\xc3\xa0 \xf0\x9f\x98\x80\"}",
      R"({"n":"\"\\\/\b\f\n\r\t"})",
      R"({"n":"\\ud800"})",  // an escaped backslash, then plain text
      "{\"n\":1}\xff",       // outside strings: the parser's syntax error
      R"({"n":"\ud8)",       // cut short: the parser's error
      "",
  };
  for (const auto& text : cases) EXPECT_EQ(ReplaceInvalidText(text), std::nullopt) << text;
}

}  // namespace
}  // namespace kit::json
