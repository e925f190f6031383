// Display width of text in terminal columns.
#pragma once

#include <cstddef>
#include <string_view>

namespace kit::terminal {

// Columns taken by the UTF-8 text once printed: control, combining, format and
// unassigned characters take none; East Asian wide and full-width characters and
// emoji take two; every other character, ambiguous ones included, takes one. A
// byte that does not start a valid UTF-8 sequence counts as one column.
std::size_t DisplayWidth(std::string_view text);

// DisplayWidth of the text with its colour sequences removed.
std::size_t VisibleWidth(std::string_view text);

// Whether every byte is printable ASCII (space to tilde): such text needs no
// escaping, holds no line break, and its width is its length.
bool PrintableASCII(std::string_view text);

}  // namespace kit::terminal
