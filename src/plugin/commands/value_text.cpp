/*
 * Turns a free-form JSON value into the text of a table cell. append walks the value recursively
 * into one output string, and every number, parsed or kept raw, goes through DefaultNumberText,
 * which starts from the shortest digits that read back to the value, as std::to_chars gives them
 * in scientific form, and then places the decimal point or writes an exponent.
 */
#include "plugin/commands/value_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "plugin/models/parse.hpp"

namespace qst::commands {

namespace {

// Digits and decimal exponent of the shortest representation that reads back
// to `magnitude` (positive, finite): magnitude = 0.d1d2d3... x 10^(exponent+1).
std::pair<std::string, int> shortestDigits(double magnitude) {
  // 64 bytes holds any shortest scientific form of a double: at most 17 digits, the point, the
  // sign and a three-digit exponent.
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  if (ec != std::errc()) return {"0", 0};
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = text.find('e');
  std::string digits;
  // Drops the point from the mantissa: for "1.25e+03" the part before 'e' is "1.25", giving the
  // digits "125".
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exponentText = text.substr(e + 1);
  // std::from_chars does not accept a leading '+', so "+03" is cut to "03" (3), while "-05" keeps
  // its sign and reads as -5.
  if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return {digits, exponent};
}

void append(std::string& out, const kit::json::Value& value);

}  // namespace

std::string DefaultNumberText(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number < 0 ? "-Inf" : "+Inf";
  // signbit rather than a comparison, so that -0.0 comes out as "-0".
  std::string sign = std::signbit(number) ? "-" : "";
  if (number == 0) return sign + "0";
  auto [digits, exponent] = shortestDigits(std::fabs(number));
  std::string out = sign;
  // For example 1500000 gives the digits "15" and the exponent 6, so "1.5e+06"; 0.000015 gives
  // "15" and -5, so "1.5e-05".
  if (exponent < -4 || exponent >= 6) {
    out += digits.front();
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    // The exponent always has at least two digits: "e+06", never "e+6".
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }
  // For example 0.0125 gives the digits "125" and the exponent -2: "0." plus one zero plus "125"
  // is "0.0125".
  if (exponent < 0) {
    out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    return out;
  }
  // For example 1250 gives the digits "125" and the exponent 3, so four integer digits, and the
  // digits are padded to "1250"; 12.5 gives the exponent 1, so the text splits into "12.5".
  const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= integerDigits) {
    out += digits + std::string(integerDigits - digits.size(), '0');
  } else {
    out += digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
  }
  return out;
}

namespace {

void append(std::string& out, const kit::json::Value& value) {
  // A raw value that reads as a number is formatted like any other number; otherwise its written
  // text is copied unchanged.
  if (kit::json::IsRaw(value)) {
    // A number kept in its written form.
    if (auto number = models::NumberOf(value)) {
      out += DefaultNumberText(*number);
    } else {
      out += kit::json::RawText(value);
    }
    return;
  }
  switch (value.type()) {
    case kit::json::Value::value_t::null:
    // A discarded value prints as "<nil>", the same as null.
    case kit::json::Value::value_t::discarded:
      out += "<nil>";
      return;
    case kit::json::Value::value_t::string:
      out += value.get_ref<const std::string&>();
      return;
    case kit::json::Value::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case kit::json::Value::value_t::number_integer:
    case kit::json::Value::value_t::number_unsigned:
    // Integers pass through double as well, so 1000000 prints as "1e+06".
    case kit::json::Value::value_t::number_float:
      // The services' numbers are double-precision values.
      out += DefaultNumberText(value.get<double>());
      return;
    case kit::json::Value::value_t::array: {
      out += '[';
      bool first = true;
      // For example ["a",1,null] becomes "[a 1 <nil>]".
      for (const auto& element : value) {
        if (!first) out += ' ';
        first = false;
        append(out, element);
      }
      out += ']';
      return;
    }
    case kit::json::Value::value_t::object: {
      std::vector<std::pair<std::string_view, const kit::json::Value*>> members;
      for (auto it = value.begin(); it != value.end(); ++it) {
        members.emplace_back(it.key(), &it.value());
      }
      // Sorting by key makes the text independent of the order in which the object stores its
      // members: {"b":1,"a":true} becomes "map[a:true b:1]". The pointers refer into `value`,
      // which does not change while they are used.
      std::sort(members.begin(), members.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      out += "map[";
      bool first = true;
      for (const auto& [key, member] : members) {
        if (!first) out += ' ';
        first = false;
        out += key;
        out += ':';
        append(out, *member);
      }
      out += ']';
      return;
    }
    case kit::json::Value::value_t::binary:
      // Binary values show as "[]", whatever their bytes are.
      out += "[]";
      return;
  }
}

}  // namespace

std::string DefaultText(const kit::json::Value& value) {
  std::string out;
  append(out, value);
  return out;
}

}  // namespace qst::commands
