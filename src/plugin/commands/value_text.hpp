// The default textual form in which a free-form JSON value (a deployment's
// platform options) is shown in a table cell.
#pragma once

#include <string>

#include "kit/core/json_writer.hpp"

namespace qst::commands {

// null (or absent) as <nil>; a string as its characters; true/false; a number
// in its shortest decimal form, in exponent form (1e+06, 1.5e-05) when the
// decimal exponent is below -4 or at least 6; an array as "[" elements
// separated by spaces "]"; an object as "map[" key:value pairs in ascending
// key order separated by spaces "]". Nested values follow the same rules.
std::string DefaultText(const kit::json::Value& value);

// A number in that form.
std::string DefaultNumberText(double number);

}  // namespace qst::commands
