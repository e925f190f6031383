/*
 * Checks the three ways the JSON writer produces text against exact expected output: Write on a
 * Value, Quote on a single string, and the streaming TextWriter. Write is compact by default; with
 * an indent it puts each member or element on its own line, one indent more per level. Raw values
 * hold JSON text that Write lays out again. Raw values keep number literals such as 1.0 and their
 * existing escapes, while raw bytes inside their strings are escaped as Quote escapes them. The
 * last test drives a TextWriter through emit and requires the same bytes as Write for every indent
 * and depth.
 */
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
  // With indent 1, each nesting level adds one space. An empty object or array stays as {} or []
  // on its member's line.
  EXPECT_EQ(kit::json::Write(v, 1), "{\n \"a\": [\n  1,\n  \"x\"\n ],\n \"b\": {},\n \"c\": []\n}");
}

TEST(JsonWriter, EscapesControlAndInvalidText) {
  EXPECT_EQ(kit::json::Quote("q\"\\\n\t\x01"), R"("q\"\\\n\t\u0001")");
  // A byte that is not valid UTF-8 becomes the replacement character U+FFFD, written as an escape.
  EXPECT_EQ(kit::json::Quote("\xff"), R"("\ufffd")");
  // JSON has no \a or \v.
  EXPECT_EQ(kit::json::Quote("\a\b\f\r\v"), R"("\u0007\b\f\r\u000b")");
  // U+2028 (bytes E2 80 A8) is escaped, while other non-ASCII characters such as ü and 漢 pass
  // through as UTF-8.
  EXPECT_EQ(kit::json::Quote("\xE2\x80\xA8 ü 漢"), "\"\\u2028 ü 漢\"");
}

TEST(JsonWriter, LongTextEscapesEveryByteAsShortTextDoes) {
  // Long runs are scanned several bytes at a time, and their tails as the
  // text's last bytes: every byte value, at every place of such a run (alone,
  // or with another at the end), comes out as it does alone.
  const std::string plain = "abcdefghijklmnopqrstuvwxyz ~!#";
  // For each of the 256 byte values, the form it gets alone must reappear unchanged wherever the
  // byte is inserted, at positions 0 to 30 of the 30-character plain run. It must also hold when a
  // second copy ends the text. For example, byte 0x0A at 3 expects abc\ndef….
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const std::string alone = kit::json::Quote(std::string(1, c));
    // Drops the surrounding quote marks, keeping only the byte's escaped form.
    const std::string inner = alone.substr(1, alone.size() - 2);
    for (std::size_t at = 0; at <= plain.size(); ++at) {
      const std::string text = plain.substr(0, at) + c + plain.substr(at);
      const std::string expected = plain.substr(0, at) + inner + plain.substr(at);
      EXPECT_EQ(kit::json::Quote(text), "\"" + expected + "\"") << "byte " << byte << " at " << at;
      EXPECT_EQ(kit::json::Quote(text + c), "\"" + expected + inner + "\"")
          << "byte " << byte << " at " << at << " and at the end";
    }
  }
}

TEST(JsonWriter, EscapesDeleteAndC1ControlsOnEveryPath) {
  // DEL, CSI (U+009B), NEL (U+0085) and U+0080 as escapes; U+00A0 and "é" kept.
  const std::string hostile =
      "a\x7f\xc2\x9b"
      "2J\xc2\x85\xc2\x80\xc2\xa0\xc3\xa9";
  const std::string escaped = R"("a\u007f\u009b2J\u0085\u0080)"
                              "\xc2\xa0\xc3\xa9\"";
  EXPECT_EQ(kit::json::Quote(hostile), escaped);
  EXPECT_EQ(kit::json::Write(Value(hostile), 1), escaped);
  std::string streamed;
  kit::json::TextWriter(streamed, 1).String(hostile);
  EXPECT_EQ(streamed, escaped);
  // Raw values (kept as the service sent them) too, with their own escapes untouched.
  Value v;
  v["raw"] = kit::json::Raw("{\"k\":\"" + hostile + "\\u001b\\u009b\x01\"}");
  EXPECT_EQ(kit::json::Write(v),
            R"({"raw":{"k":)" + escaped.substr(0, escaped.size() - 1) + R"(\u001b\u009b\u0001"}})");
}

TEST(JsonWriter, FloatsInShortestForm) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{3.0, "3"},     {0.1, "0.1"},          {1e6, "1000000"}, {1e21, "1e+21"},
               {1e-7, "1e-7"}, {1.5e-6, "0.0000015"}, {-2.25, "-2.25"}};
  // Whole values lose any fraction part, 1e6 and 1.5e-6 print as plain decimals, and 1e21 and 1e-7
  // switch to exponent form.
  for (const auto& c : cases) EXPECT_EQ(kit::json::FormatFloat(c.value), c.text) << c.value;
}

TEST(JsonWriter, RawTextIsRelaidOutWithLiteralsKept) {
  Value v;
  // Spaces around tokens are dropped and 1.0 keeps its written form rather than becoming 1, while
  // the < inside the string is escaped.
  v["raw"] = kit::json::Raw(R"( { "x" : [ 1.0 , "a<b" ], "e": {} } )");
  EXPECT_EQ(kit::json::Write(v), R"({"raw":{"x":[1.0,"a\u003cb"],"e":{}}})");
  EXPECT_EQ(kit::json::Write(v, 1),
            "{\n \"raw\": {\n  \"x\": [\n   1.0,\n   \"a\\u003cb\"\n  ],\n  \"e\": {}\n }\n}");
}

namespace text_writer {

// Sends the value through a TextWriter (strings, integers, null and containers).
void emit(kit::json::TextWriter& w, const Value& v) {
  if (v.is_object()) {
    w.BeginObject();
    for (const auto& [key, member] : v.items()) {
      w.Key(key);
      emit(w, member);
    }
    w.EndObject();
  } else if (v.is_array()) {
    w.BeginArray();
    for (const auto& element : v) emit(w, element);
    w.EndArray();
  } else if (v.is_string()) {
    w.String(v.get<std::string>());
  } else if (v.is_number_integer()) {
    // Any other kind, floats and booleans included, is written as null; none of the test values
    // holds one.
    w.Integer(v.get<std::int64_t>());
  } else {
    w.Null();
  }
}

TEST(TextWriter, WritesWhatWriteWritesAtEveryIndentAndDepth) {
  // n is INT64_MIN + 1, a 19-digit negative integer at the edge of the int64 range.
  Value v =
      Value::parse(R"({"a":"x<y>&\"\u0001\u2028 caf\u00e9","n":-9223372036854775807,"e":{},"l":[],)"
                   R"("o":{"k":[1,{"z":null},[],"s"]},"null":null})");
  // bad holds an invalid byte, so String and Write must repair it the same way.
  std::string invalid = "\xff ok";
  v["bad"] = invalid;
  for (const Value& value :
       {v, Value::array(), Value::object(), Value("s"), Value(nullptr), Value::array({v, 1})}) {
    for (int indent : {-1, 0, 1, 3}) {
      for (int depth : {0, 1, 2}) {
        // TextWriter appends to the string it is given, so the prefix must survive. Indent and
        // depth go to both writers unchanged.
        std::string out = "prefix";
        kit::json::TextWriter w(out, indent, depth);
        emit(w, value);
        EXPECT_EQ(out, "prefix" + kit::json::Write(value, indent, depth))
            << value.dump() << " indent " << indent << " depth " << depth;
      }
    }
  }
}

}  // namespace text_writer

}  // namespace
