// Double-quoted, escaped form of a text, as the parser shows defaults and bad
// values: printable characters stay, `"` and `\` get a backslash, control and
// other non-printable characters become \n-style, \xHH, \uHHHH or \UHHHHHHHH
// escapes, and bytes that are not valid UTF-8 become \xHH.
#pragma once

#include <string>
#include <string_view>

namespace kit::cli {

std::string Quote(std::string_view text);

}  // namespace kit::cli
