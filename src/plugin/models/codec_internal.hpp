// Building blocks of the record codecs: readers that walk decoded JSON values
// in place and writers that build the output values. Used only inside
// qst_models.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "kit/core/json_writer.hpp"
#include "kit/core/result.hpp"
#include "plugin/models/record_fields.hpp"
#include "plugin/models/records.hpp"

namespace qst::models::codec {

using kit::json::Value;

// Collects the first failure of a decoding and the path of members and
// elements leading to it; the path is built only while a failure unwinds.
class Decoder {
 public:
  bool fail(std::string problem) {
    problem_ = std::move(problem);
    return false;
  }
  // Record that the failure happened inside member `key` / element `index`.
  bool inMember(std::string_view key);
  bool inElement(std::size_t index);
  kit::Error error() const;

 private:
  std::string problem_;
  std::string path_;
};

// "expected <what>, got <kind of value>"
std::string expected(std::string_view what, const Value& got);

bool read(Decoder& d, const Value& v, std::string& out);
bool read(Decoder& d, const Value& v, std::int64_t& out);
bool read(Decoder& d, const Value& v, bool& out);
bool read(Decoder& d, const Value& v, Timestamp& out);
bool read(Decoder& d, const Value& v, AnyJSON& out);
bool read(Decoder& d, const Value& v, TextMap& out);

Value write(const std::string& v);
Value write(std::int64_t v);
Value write(bool v);
Value write(const Timestamp& v);
Value write(const AnyJSON& v);
Value write(const TextMap& v);

// A configuration change: one member per setting.
bool read(Decoder& d, const Value& v, ConfigurationSettings& out);
Value write(const ConfigurationSettings& v);

// Records, by their field lists (record_fields.hpp).
template <Record T>
bool read(Decoder& d, const Value& v, T& out);
template <Record T>
Value write(const T& v);

template <class T>
bool read(Decoder& d, const Value& v, std::optional<T>& out) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  if (!out) out.emplace();
  return read(d, v, *out);
}

template <class T>
bool read(Decoder& d, const Value& v, List<T>& out) {
  out.clear();
  if (v.is_null()) {
    out.setPresent(false);
    return true;
  }
  if (!v.is_array()) return d.fail(expected("an array", v));
  const auto& array = v.get_ref<const Value::array_t&>();
  out.setPresent(true);
  out.reserve(array.size());
  for (const auto& element : array) {
    if (!read(d, element, out.emplace_back())) return d.inElement(out.size() - 1);
  }
  return true;
}

// Calls member(key, value) -> bool for each member of an object; a null
// leaves the record as it is.
template <class F>
bool readObject(Decoder& d, const Value& v, F&& member) {
  if (v.is_null()) return true;
  if (!v.is_object()) return d.fail(expected("an object", v));
  for (const auto& [key, value] : v.get_ref<const Value::object_t&>()) {
    if (!member(std::string_view(key), value)) return d.inMember(key);
  }
  return true;
}

template <class T>
Value write(const std::optional<T>& v) {
  return v ? write(*v) : Value(nullptr);
}

template <class T>
Value write(const List<T>& list) {
  if (!list.present()) return Value(nullptr);
  Value out = Value::array();
  auto& array = out.get_ref<Value::array_t&>();
  array.reserve(list.size());
  for (const auto& element : list) array.push_back(write(element));
  return out;
}

// Whether `key` names one of the record's keyed fields.
template <Record T>
bool hasField(std::string_view key) {
  static const T probe{};
  bool found = false;
  ForEachField(
      probe, [&](std::string_view name, const auto&, auto) { found = found || name == key; },
      [](const auto&) {});
  return found;
}

// Reads the member that `key` names into `out`; `known` tells whether the key
// was one of the record's. False only on a failure.
template <Record T>
bool readField(Decoder& d, std::string_view key, const Value& m, T& out, bool& known) {
  bool ok = true;
  ForEachField(
      out,
      [&](std::string_view name, auto& member, auto) {
        if (known || name != key) return;
        known = true;
        ok = read(d, m, member);
      },
      [&](auto& embedded) {
        using Inner = typename std::remove_reference_t<decltype(embedded)>::value_type;
        if (known || !hasField<Inner>(key)) return;
        if (!embedded) embedded.emplace();
        ok = readField(d, key, m, *embedded, known);
      });
  return ok;
}

template <Record T>
bool read(Decoder& d, const Value& v, T& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    bool known = false;
    return readField(d, key, m, out, known);
  });
}

template <class T>
bool isEmpty(const std::optional<T>& v) {
  return !v;
}
template <class T>
bool isEmpty(const List<T>& v) {
  return v.empty();
}

// Appends the record's members in order (keys are distinct by construction).
template <Record T>
void writeFields(Value::object_t& object, const T& v) {
  ForEachField(
      v,
      [&](std::string_view name, const auto& member, auto policy) {
        if constexpr (kOmitsEmpty<decltype(policy)>) {
          if (isEmpty(member)) return;
        }
        object.emplace_back(std::string(name), write(member));
      },
      [&](const auto& embedded) {
        if (embedded) writeFields(object, *embedded);
      });
}

template <Record T>
Value write(const T& v) {
  Value out = Value::object();
  writeFields(out.get_ref<Value::object_t&>(), v);
  return out;
}

}  // namespace qst::models::codec
