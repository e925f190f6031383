/*
 * Turns JSON text into a kit::json::Value by SAX parsing. ParseJSON first replaces text that is
 * not valid Unicode, then streams events into Builder. Builder places each value into the
 * innermost open container, tracked by a stack of pointers. It also caps the nesting depth, merges
 * repeated member names when an object closes, and keeps a float as raw text when reformatting
 * would change its digits. Failures become Decode errors with a trimmed message. NumberOf reads a
 * double back from either a native number or such raw text.
 */
#include "plugin/models/parse.hpp"

#include <charconv>
#include <exception>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/core/json_text.hpp"

namespace qst::models {
namespace {

using kit::json::Value;

// Longer parser messages are cut to this many characters and followed by "...".
constexpr std::size_t kMaxMessage = 200;

// Builds the value from the parser's events without recursion, so hostile
// nesting cannot exhaust the stack.
class Builder {
 public:
  using number_integer_t = Value::number_integer_t;
  using number_unsigned_t = Value::number_unsigned_t;
  using number_float_t = Value::number_float_t;
  using string_t = Value::string_t;
  using binary_t = Value::binary_t;

  Value root;
  std::string error;

  bool null() { return put(Value(nullptr)); }
  bool boolean(bool b) { return put(Value(b)); }
  bool number_integer(number_integer_t n) { return put(Value(n)); }
  bool number_unsigned(number_unsigned_t n) { return put(Value(n)); }
  // The double is kept only when formatting it reproduces the literal exactly. Otherwise the
  // literal is stored raw, so encoding writes back the same digits.
  bool number_float(number_float_t n, const string_t& literal) {
    if (kit::json::FormatFloat(n) == literal) return put(Value(n));
    return put(kit::json::Raw(literal));
  }
  bool string(string_t& s) { return put(Value(std::move(s))); }
  bool binary(binary_t&) { return put(Value(nullptr)); }  // not produced by JSON text

  bool start_object(std::size_t) { return open(Value::object()); }
  // The name waits here until the member's value arrives; place moves it out.
  bool key(string_t& k) {
    key_ = std::move(k);
    return true;
  }
  // Repeated names are merged before popping, while back() still points at this object.
  bool end_object() {
    dedupe(stack_.back()->get_ref<Value::object_t&>());
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(Value::array()); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }

  // Drops the bracketed tag, so "[json.exception.parse_error.101] parse error ..." becomes "parse
  // error ...".
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    std::string message = e.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (!message.empty() && message[0] == '[') {
      auto end = message.find("] ");
      if (end != std::string::npos) message.erase(0, end + 2);
    }
    if (message.size() > kMaxMessage) message = message.substr(0, kMaxMessage) + "...";
    error = "invalid JSON: " + message;
    return false;
  }

 private:
  bool put(Value value) {
    place(std::move(value));
    return true;
  }

  // Stores the value in the open container (or as the root); returns where it went.
  Value* place(Value value) {
    if (stack_.empty()) {
      root = std::move(value);
      return &root;
    }
    // Only the innermost container grows while it is open, so the stack's pointers into outer
    // containers stay valid.
    Value& parent = *stack_.back();
    if (parent.is_array()) {
      auto& array = parent.get_ref<Value::array_t&>();
      array.push_back(std::move(value));
      return &array.back();
    }
    // Members are appended here; repeated names are merged when the object closes.
    auto& object = parent.get_ref<Value::object_t&>();
    object.emplace_back(std::move(key_), std::move(value));
    return &object.back().second;
  }

  bool open(Value container) {
    // The stack holds one entry per open container, so at most kMaxJSONDepth containers can be
    // nested. Opening one more stops the parse.
    if (stack_.size() >= static_cast<std::size_t>(kMaxJSONDepth)) {
      error = "invalid JSON: nested deeper than " + std::to_string(kMaxJSONDepth) + " levels";
      return false;
    }
    stack_.push_back(place(std::move(container)));
    return true;
  }

  // A repeated member name keeps its first position and takes the last value.
  static void dedupe(Value::object_t& object) {
    // Up to 32 members, a pairwise scan avoids hashing. Beyond that, a set of views into the names
    // finds the first repeat. For example, {"a":1,"b":2,"a":3} becomes {"a":3,"b":2}.
    if (object.size() < 2) return;
    bool repeated = false;
    if (object.size() <= 32) {
      for (auto i = object.begin(); i != object.end() && !repeated; ++i) {
        for (auto j = object.begin(); j != i; ++j) {
          if (j->first == i->first) {
            repeated = true;
            break;
          }
        }
      }
    } else {
      std::unordered_set<std::string_view> seen;
      seen.reserve(object.size());
      for (const auto& member : object) {
        if (!seen.insert(member.first).second) {
          repeated = true;
          break;
        }
      }
    }
    if (!repeated) return;
    Value::object_t merged;
    merged.reserve(object.size());
    std::unordered_map<std::string, std::size_t> index;
    for (auto& [name, value] : object) {
      auto [it, inserted] = index.emplace(name, merged.size());
      if (inserted) {
        merged.emplace_back(name, std::move(value));
      } else {
        (merged.begin() + it->second)->second = std::move(value);
      }
    }
    object = std::move(merged);
  }

  std::vector<Value*> stack_;
  std::string key_;
};

}  // namespace

kit::Result<Value> ParseJSON(std::string_view text) {
  // Text that is not valid Unicode is read as U+FFFD, so one odd string does
  // not hide a whole answer.
  std::optional<std::string> repaired = kit::json::ReplaceInvalidText(text);
  if (repaired) text = *repaired;
  Builder builder;
  try {
    // Returns false when a handler refuses, either through depth or parse_error. An empty error
    // gets the generic message.
    bool ok = Value::sax_parse(text.begin(), text.end(), &builder);
    if (!ok) {
      return kit::Fail(builder.error.empty() ? "invalid JSON" : builder.error,
                       kit::Error::Kind::Decode);
    }
  } catch (const std::exception& e) {
    return kit::Fail(std::string("invalid JSON: ") + e.what(), kit::Error::Kind::Decode);
  }
  return std::move(builder.root);
}

// Raw text must parse completely, or the result is nullopt. Values that are neither numbers nor
// raw also give nullopt.
std::optional<double> NumberOf(const Value& value) {
  if (value.is_number()) return value.get<double>();
  if (!kit::json::IsRaw(value)) return std::nullopt;
  std::string text = kit::json::RawText(value);
  double number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

}  // namespace qst::models
