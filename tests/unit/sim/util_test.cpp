/*
 * Checks that AppendJsonString adds a quoted, escaped JSON literal to existing output. Quotes,
 * backslashes and control characters are escaped, while DEL and valid UTF-8 pass through
 * unchanged.
 */
#include "sim/util.hpp"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(UtilTest, JsonStringsAreQuotedAndEscaped) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", R"("")"},
      {"demo-postgres", R"("demo-postgres")"},
      {"crn:v1:norvale:public:a/b::", R"("crn:v1:norvale:public:a/b::")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir", R"("C:\\dir")"},
      {"a\nb\tc\x01", R"("a\nb\tc\u0001")"},
      {"\x7f", "\"\x7f\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"bad \xff byte", "\"bad \xef\xbf\xbd byte\""},  // replaced, not thrown
  };
  for (const auto& [text, literal] : cases) {
    // The "[" prefix shows that the text is appended and earlier output is kept.
    std::string out = "[";
    AppendJsonString(out, text);
    EXPECT_EQ(out, "[" + literal) << text;
  }
}

}  // namespace
}  // namespace sim
