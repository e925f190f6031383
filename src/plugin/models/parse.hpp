// Reading JSON text that the services (or the user) send.
#pragma once

#include <optional>
#include <string_view>

#include "kit/core/json_writer.hpp"
#include "kit/core/result.hpp"

namespace qst::models {

// Deepest nesting of arrays and objects that ParseJSON accepts.
inline constexpr int kMaxJSONDepth = 1000;

// Parses one JSON value (white space around it allowed, nothing else).
// Object members keep their order; a repeated member name keeps its first
// position and its last value. Numbers keep their written form: integers are
// held exactly, and a floating literal whose shortest form reads differently
// (1.0, 1e3, 0.50, or beyond the range of a 64-bit integer) is held as
// kit::json::Raw text, so writing the value back reproduces it. Invalid UTF-8
// and unpaired surrogate escapes inside strings are read as U+FFFD
// (kit::json::ReplaceInvalidText). Never throws:
// malformed text, nesting deeper than kMaxJSONDepth and numbers beyond the
// double range are errors.
kit::Result<kit::json::Value> ParseJSON(std::string_view text);

// The numeric value of a number, including one held as Raw text; nullopt for
// anything else.
std::optional<double> NumberOf(const kit::json::Value& value);

}  // namespace qst::models
