/*
 * Tests ParseSettings by writing the parsed settings back out, which shows the body a client would
 * send. Numbers keep the text they were written with, including 1.50, 1e3 and a thirty-digit
 * integer. Top-level names come out in ascending order, and a repeated name keeps its last value.
 * Nested objects keep their own order. A null argument becomes an empty object.
 */
#include <gtest/gtest.h>

#include "kit/core/json_writer.hpp"
#include "plugin/commands/configuration_settings.hpp"

namespace {

using qst::commands::ParseSettings;

// The settings as the data-service client sends them: one compact object,
// names ascending.
std::string sent(const qst::models::ConfigurationSettings& settings) {
  kit::json::Value object = kit::json::Value::object();
  for (const auto& [name, value] : settings) object[name] = value;
  return kit::json::Write(object);
}

TEST(ParseSettings, PassesValuesOnAsTheyWereWritten) {
  struct Case {
    const char* argument;
    const char* body;
  } cases[] = {
      {"{}", "{}"},
      {"null", "{}"},
      {" null ", "{}"},
      {R"({"b": 1.50, "a": 1e3})", R"({"a":1e3,"b":1.50})"},
      {R"({"max_connections": 200, "x": 123456789012345678901234567890})",
       R"({"max_connections":200,"x":123456789012345678901234567890})"},
      {R"({"name": "caf\u00e9 \"q\"", "on": true, "off": null})",
       R"({"name":"caf\u00e9 \"q\"","off":null,"on":true})"},
      {R"({"nested": {"z": [1, 2.0, {"k": "v"}], "a": 1}})",
       R"({"nested":{"z":[1,2.0,{"k":"v"}],"a":1}})"},
      {R"({"a": 1, "a": 2})", R"({"a":2})"},
      {R"({"url": "a<b>&c"})", R"({"url":"a\u003cb\u003e\u0026c"})"},
  };
  for (const auto& c : cases) {
    auto settings = ParseSettings(c.argument);
    ASSERT_TRUE(settings) << c.argument << ": " << settings.error().message;
    EXPECT_EQ(sent(*settings), c.body) << c.argument;
  }
}

// Trailing text such as a second object, a bare truncated literal and every non-object value are
// all refused. The message always carries a cause after its common prefix.
TEST(ParseSettings, AnythingButAnObjectIsRefused) {
  for (const char* argument :
       {"[1]", R"("text")", "42", "1.5", "true", "", "{", "{\"a\":}", "{} {}", "nul"}) {
    auto settings = ParseSettings(argument);
    ASSERT_FALSE(settings) << argument;
    EXPECT_TRUE(settings.error().message.starts_with("Could not parse JSON: "))
        << settings.error().message;
    EXPECT_GT(settings.error().message.size(), std::string("Could not parse JSON: ").size());
  }
  EXPECT_EQ(ParseSettings("[1]").error().message,
            "Could not parse JSON: expected an object, got an array");
}

}  // namespace
