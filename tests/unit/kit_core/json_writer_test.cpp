#include "kit/core/json_writer.hpp"

#include <gtest/gtest.h>

namespace {

using kit::json::Value;

TEST(JsonWriter, CompactKeepsInsertionOrderAndEscapesMarkup) {
  Value v;
  v["Name"] = "a<b>&c";
  v["Aliases"] = nullptr;
  v["Count"] = 3;
  v["On"] = false;
  EXPECT_EQ(kit::json::Write(v),
            R"({"Name":"a\u003cb\u003e\u0026c","Aliases":null,"Count":3,"On":false})");
}

TEST(JsonWriter, IndentsOneLinePerMemberAndKeepsEmptyContainers) {
  Value v;
  v["a"] = Value::array({1, "x"});
  v["b"] = Value::object();
  v["c"] = Value::array();
  EXPECT_EQ(kit::json::Write(v, 1), "{\n \"a\": [\n  1,\n  \"x\"\n ],\n \"b\": {},\n \"c\": []\n}");
}

TEST(JsonWriter, EscapesControlAndInvalidText) {
  EXPECT_EQ(kit::json::Quote("q\"\\\n\t\x01"), R"("q\"\\\n\t\u0001")");
  EXPECT_EQ(kit::json::Quote("\xff"), R"("\ufffd")");
  EXPECT_EQ(kit::json::Quote("\xE2\x80\xA8 ü 漢"), "\"\\u2028 ü 漢\"");
}

TEST(JsonWriter, FloatsInShortestForm) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{3.0, "3"},     {0.1, "0.1"},          {1e6, "1000000"}, {1e21, "1e+21"},
               {1e-7, "1e-7"}, {1.5e-6, "0.0000015"}, {-2.25, "-2.25"}};
  for (const auto& c : cases) EXPECT_EQ(kit::json::FormatFloat(c.value), c.text) << c.value;
}

TEST(JsonWriter, RawTextIsRelaidOutWithLiteralsKept) {
  Value v;
  v["raw"] = kit::json::Raw(R"( { "x" : [ 1.0 , "a<b" ], "e": {} } )");
  EXPECT_EQ(kit::json::Write(v), R"({"raw":{"x":[1.0,"a\u003cb"],"e":{}}})");
  EXPECT_EQ(kit::json::Write(v, 1),
            "{\n \"raw\": {\n  \"x\": [\n   1.0,\n   \"a\\u003cb\"\n  ],\n  \"e\": {}\n }\n}");
}

}  // namespace
