// JSON output of a command's record (the --json form).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "kit/core/json_writer.hpp"
#include "kit/terminal/ui.hpp"

namespace qst {

// Writes the value as JSON indented by one space per level, as the UI's
// document on standard output (so it ends with a line break). A value that cannot be encoded gives an
// empty line.
void PrintAsJSON(kit::terminal::UI& ui, const kit::json::Value& value);

// Writes what PrintAsJSON writes for an array of `count` elements, one element
// at a time, so a listing of thousands of records never exists as one value:
// `element(out, i)` appends element i as kit::json::Write(value, 1, 1) writes
// it. No elements is written as null, like an absent list.
void PrintAsJSONArray(kit::terminal::UI& ui, std::size_t count,
                      const std::function<void(std::string&, std::size_t)>& element);

}  // namespace qst
