// The JSON writer whose layout the host tool and its users expect: compact or
// indented by a fixed number of spaces, members in the order they were inserted,
// "<", ">" and "&" inside strings written as \u003c, \u003e and \u0026, floating
// numbers in their shortest form (exponent form below 1e-6 and from 1e21 on).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kit::json {

using Value = nlohmann::ordered_json;

// A value that holds JSON text to be written as it stands (re-laid out, with
// its number and string literals untouched). Built with Raw(), detected with IsRaw().
Value Raw(std::string_view jsonText);
bool IsRaw(const Value& value);
std::string RawText(const Value& value);

// indent < 0: compact. Otherwise one line per member or element, nested levels
// indented by `indent` more spaces; empty objects and arrays stay {} and [].
// `depth` is the nesting level the value is written at, for writing the
// elements of a large array one at a time.
std::string Write(const Value& value, int indent = -1, int depth = 0);

// Writes JSON text piece by piece, in the layout Write gives the same value,
// for records written in bulk without building a Value first. The calls must
// form one value: a Key directly inside an object before each member's value.
class TextWriter {
 public:
  // Appends to `out`; `indent` and `depth` as for Write.
  TextWriter(std::string& out, int indent = -1, int depth = 0);

  TextWriter& BeginObject();
  TextWriter& EndObject();
  TextWriter& BeginArray();
  TextWriter& EndArray();
  TextWriter& Key(std::string_view name);
  TextWriter& String(std::string_view text);
  TextWriter& Integer(std::int64_t number);
  TextWriter& Null();

 private:
  void beforeValue();
  TextWriter& open(char bracket);
  TextWriter& close(char bracket);

  std::string& out_;
  int indent_;
  int depth_;
  std::vector<bool> empty_;  // one per open container: nothing in it yet
  bool afterKey_ = false;
};

// The quoted, escaped form of a string.
std::string Quote(std::string_view text);
// Appends Quote(text) without its enclosing quotes.
void AppendEscaped(std::string& out, std::string_view text);

// Shortest decimal form of a floating number, as written inside JSON.
std::string FormatFloat(double value);

// What one family of messages calls each kind of JSON value.
struct KindNames {
  std::string_view number, string, boolean, array, object, null;
};
// The name `names` gives the kind of `value` (a raw value counts as null).
std::string_view KindName(const Value& value, const KindNames& names);

}  // namespace kit::json
