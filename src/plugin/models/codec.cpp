/*
 * Decodes and encodes the model records as JSON. Each read overload fills one field from a JSON
 * value and reports a mismatch through Decoder::fail; on failure every enclosing member or element
 * calls inMember or inElement while the calls unwind, prepending its step so that error() names
 * the full path. The write overloads build the JSON value of a field. Decode and Encode wrap these
 * for every record type the QST_MODELS_FOR_EACH_RECORD list names.
 */
#include "plugin/models/codec.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "plugin/models/codec_internal.hpp"

namespace qst::models {
namespace codec {
namespace {

// Longest text, in bytes, that an error message shows before "..." is appended.
constexpr std::size_t kMaxQuoted = 64;

// A value's text for an error message, shortened and escaped.
std::string quoteShort(std::string_view text) {
  if (text.size() <= kMaxQuoted) return kit::json::Quote(text);
  return kit::json::Quote(text.substr(0, kMaxQuoted)) + "...";
}

std::string shortened(std::string text) {
  if (text.size() > kMaxQuoted) text = text.substr(0, kMaxQuoted) + "...";
  return text;
}

// Whether the value nests deeper than `limit` levels of arrays and objects.
bool deeperThan(const Value& v, int limit) {
  // Scalars count as depth 0 and each array or object level uses one unit: [1] is deeper than 0
  // levels, and [[1]] is deeper than 1 level but not than 2.
  if (!v.is_structured()) return false;
  if (limit == 0) return true;
  for (const auto& element : v) {
    if (deeperThan(element, limit - 1)) return true;
  }
  return false;
}

// A copy with the members of every object, at every depth, in byte order of
// their names; every other value (number literals included) as it is.
Value sortedKeys(const Value& v) {
  if (v.is_array()) {
    Value out = Value::array();
    auto& array = out.get_ref<Value::array_t&>();
    array.reserve(v.size());
    for (const auto& element : v) array.push_back(sortedKeys(element));
    return out;
  }
  if (!v.is_object()) return v;
  const auto& members = v.get_ref<const Value::object_t&>();
  // Sorts pointers so members are not copied before their own recursion; stable_sort keeps members
  // with equal names in their arriving order.
  std::vector<const Value::object_t::value_type*> order;
  order.reserve(members.size());
  for (const auto& member : members) order.push_back(&member);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto* a, const auto* b) { return a->first < b->first; });
  Value out = Value::object();
  auto& object = out.get_ref<Value::object_t&>();
  object.reserve(order.size());
  for (const auto* member : order) object.emplace_back(member->first, sortedKeys(member->second));
  return out;
}

}  // namespace

bool Decoder::inMember(std::string_view key) {
  std::string prefix(key);
  // Joins with "." unless the path so far starts with an element step. Unwinding through members
  // "b", element 2 and member "a" gives "b", then "[2].b", then "a[2].b".
  if (!path_.empty() && path_[0] != '[') prefix += '.';
  path_ = prefix + path_;
  // Returns false so that a caller can write `return d.inMember(key)` and pass the failure upward.
  return false;
}

bool Decoder::inElement(std::size_t index) {
  std::string prefix = "[" + std::to_string(index) + "]";
  if (!path_.empty() && path_[0] != '[') prefix += '.';
  path_ = prefix + path_;
  return false;
}

kit::Error Decoder::error() const {
  // A failure at the top level has no path to name.
  if (path_.empty()) return kit::Error("invalid JSON value: " + problem_, kit::Error::Kind::Decode);
  return kit::Error("invalid value for " + quoteShort(path_) + ": " + problem_,
                    kit::Error::Kind::Decode);
}

std::string expected(std::string_view what, const Value& got) {
  // Any type not tested below is reported as a number.
  std::string_view kind = "a number";
  if (got.is_null()) kind = "null";
  if (got.is_boolean()) kind = "a boolean";
  if (got.is_string()) kind = "a string";
  if (got.is_array()) kind = "an array";
  if (got.is_object()) kind = "an object";
  return "expected " + std::string(what) + ", got " + std::string(kind);
}

bool read(Decoder& d, const Value& v, std::string& out) {
  if (v.is_string()) {
    out = v.get_ref<const std::string&>();
    return true;
  }
  // Null leaves the field untouched, so null and absent members keep the record's defaults; the
  // integer, boolean and time reads do the same.
  if (v.is_null()) return true;
  return d.fail(expected("a string", v));
}

bool read(Decoder& d, const Value& v, std::int64_t& out) {
  switch (v.type()) {
    case Value::value_t::null:
      return true;
    case Value::value_t::number_integer:
      out = v.get<std::int64_t>();
      return true;
    case Value::value_t::number_unsigned: {
      auto n = v.get<std::uint64_t>();
      // Unsigned values above the signed maximum, such as 9223372036854775808, are rejected rather
      // than wrapped to negative numbers.
      if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return d.fail("expected an integer, got the number " + std::to_string(n) +
                      " beyond the 64-bit range");
      }
      out = static_cast<std::int64_t>(n);
      return true;
    }
    case Value::value_t::number_float:
      return d.fail("expected an integer, got the number " +
                    kit::json::FormatFloat(v.get<double>()));
    default:
      // A number held as its raw literal text is reported with that text, shortened to 64 bytes.
      if (kit::json::IsRaw(v)) {
        return d.fail("expected an integer, got the number " + shortened(kit::json::RawText(v)));
      }
      return d.fail(expected("an integer", v));
  }
}

bool read(Decoder& d, const Value& v, bool& out) {
  if (v.is_boolean()) {
    out = v.get<bool>();
    return true;
  }
  if (v.is_null()) return true;
  return d.fail(expected("a boolean", v));
}

bool read(Decoder& d, const Value& v, Timestamp& out) {
  if (v.is_null()) return true;
  if (!v.is_string()) return d.fail(expected("an RFC 3339 time", v));
  const auto& text = v.get_ref<const std::string&>();
  auto parsed = Timestamp::Parse(text);
  if (!parsed) return d.fail("expected an RFC 3339 time, got " + quoteShort(text));
  out = std::move(*parsed);
  return true;
}

bool read(Decoder& d, const Value& v, AnyJSON& out) {
  // Depth is checked before copying, so an over-deep value is never stored.
  if (deeperThan(v, kMaxJSONDepth)) {
    return d.fail("nested deeper than " + std::to_string(kMaxJSONDepth) + " levels");
  }
  out = v;
  return true;
}

bool read(Decoder& d, const Value& v, TextMap& out) {
  // Cleared first so keys of an earlier value never survive; after a failed member the map keeps
  // the entries read so far.
  out.clear();
  if (v.is_null()) {
    // Null is kept apart from an empty object: write returns null for this map, and {} for one
    // read from {}.
    out.setPresent(false);
    return true;
  }
  if (!v.is_object()) return d.fail(expected("an object", v));
  out.setPresent(true);
  for (const auto& [key, value] : v.get_ref<const Value::object_t&>()) {
    // out[key] creates the entry before its value is read, so a member whose value is null still
    // appears with a default value.
    if (!read(d, value, out[key])) return d.inMember(key);
  }
  return true;
}

Value write(const std::string& v) {
  return Value(v);
}
Value write(std::int64_t v) {
  return Value(v);
}
Value write(bool v) {
  return Value(v);
}
Value write(const Timestamp& v) {
  return Value(v.FormatNano());
}
// Written with object keys in ascending order, like a decoded map; numbers
// keep the literal that arrived (see ParseJSON).
Value write(const AnyJSON& v) {
  return sortedKeys(v);
}

Value write(const TextMap& v) {
  if (!v.present()) return Value(nullptr);
  Value out = Value::object();
  auto& object = out.get_ref<Value::object_t&>();
  for (const auto& [key, value] : v) object.emplace_back(key, Value(value));
  return out;
}

bool read(Decoder& d, const Value& v, ConfigurationSettings& out) {
  out.clear();
  // Entries are cleared first; each member's value is read into the entry of its name.
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    return read(d, m, out[std::string(key)]);
  });
}

// std::map keeps the names in ascending byte order.
Value write(const ConfigurationSettings& v) {
  Value out = Value::object();
  auto& object = out.get_ref<Value::object_t&>();
  for (const auto& [key, value] : v) object.emplace_back(key, value);
  return out;
}

}  // namespace codec

template <class T>
kit::Status Decode(const kit::json::Value& json, T& record) {
  codec::Decoder decoder;
  // A failure returns the decoder's error with its full path; the record may already be partly
  // filled.
  if (codec::read(decoder, json, record)) return {};
  return kit::Fail(decoder.error());
}

template <class T>
kit::json::Value Encode(const T& record) {
  return codec::write(record);
}

// Explicit instantiations, so that the templates, defined only in this file, link for each listed
// record type.
#define QST_MODELS_INSTANTIATE_CODEC(T)                        \
  template kit::Status Decode<T>(const kit::json::Value&, T&); \
  template kit::json::Value Encode<T>(const T&);
QST_MODELS_FOR_EACH_RECORD(QST_MODELS_INSTANTIATE_CODEC)
#undef QST_MODELS_INSTANTIATE_CODEC

}  // namespace qst::models
